/*
 * Rewrites a name byte by byte, so each byte of a multi-byte UTF-8 character becomes its own '_',
 * and "../x" ends as "_.._x".
 */
#include "platform/safe_file_name.h"

namespace hvx::platform {

std::string safe_file_name(const std::string& name) {
    std::string out;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        out += ok ? c : '_';
    }
    if (out.empty() || out[0] == '.')
        out.insert(out.begin(), '_');
    return out;
}

}  // namespace hvx::platform
