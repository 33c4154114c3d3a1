/*
 * Writes time-stamped lines to a log file that stays open for the life of the object. The
 * constructor opens the file or records an error; from then on file_ alone decides whether Log
 * writes or returns -11.
 */
#include "updater/app/kv_logger.h"

#include "platform/log_file.h"

namespace hvx::updater {

CKvLogger::CKvLogger(const std::string& fileName, bool enabled) : fileName_(fileName) {
    if (fileName_.empty())
        fileName_ = kDefaultLogFileName;
    if (!enabled) {
        SetLastError(-11);
        return;
    }
    // A refusal also fills problem_ for the user, while a plain failure to open leaves only the
    // error code.
    platform::LogFileOpen opened = platform::open_log_file(fileName_);
    if (!opened.refusal.empty())
        Refuse(opened.refusal, opened.os_error);
    else if (!opened.file)
        SetLastError(-11, opened.os_error);
    file_ = opened.file;
}

void CKvLogger::Refuse(const std::string& why, int osError) {
    problem_ = "Log file \"" + fileName_ + "\" " + why + ": not logging.";
    SetLastError(-11, osError);
}

CKvLogger::~CKvLogger() {
    if (file_) {
        std::fflush(file_);
        std::fclose(file_);
    }
}

std::string CKvLogger::FormatLine(const std::tm& when, const std::string& text) {
    char stamp[128];
    if (std::strftime(stamp, sizeof stamp, "%c", &when) == 0)
        stamp[0] = '\0';
    std::string line = std::string(stamp) + ": " + text + "\n";
    std::string out;
    out.reserve(line.size() + 8);
    // Line feeds inside the text get a CR too, so "a\nb" is written as two CR LF lines.
    for (char c : line) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

int CKvLogger::Log(const std::string& text) {
    // The clock is read under the lock, so lines are stamped in the order in which they are
    // written.
    std::lock_guard lock(mutex_);
    if (!file_)
        return -11;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::string line = FormatLine(local, text);
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
    return 0;
}

}  // namespace hvx::updater
