/*
 * Fills placeholders in, and strips trailing blanks from, texts meant for display.
 */
#include "updater/app/kv_text.h"

namespace hvx::updater {

std::string FormatText(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                // A placeholder without an argument is dropped: "%s of %s" with only "a" gives "a
                // of ". Inserted arguments are not scanned again, so a "%" in them is kept.
                if (next < args.size())
                    out += args[next++];
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

std::string TrimLineEnds(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // For a line of blanks alone the search gives npos, and npos + 1 is 0, so the whole line
        // is erased.
        line.erase(line.find_last_not_of(" \t\r") + 1);
        out += line;
        if (end == std::string::npos)
            return out;
        out += '\n';
        start = end + 1;
    }
}

}  // namespace hvx::updater
