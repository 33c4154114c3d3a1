#pragma once
// The update log: one line per call, "<local date and time>: <text>", with
// CR LF line ends, flushed at once. The file is created anew on each run and
// kept from other writers; when it cannot be opened logging is off. The
// program runs privileged, so a path that is a symbolic link, names anything
// but a plain file, or a file with other names (hard links) is refused
// before anything is emptied.

#include "updater/app/kv_base.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace hvx::updater {

inline constexpr const char* kDefaultLogFileName = "updater_log.txt";

class CKvLogger : public CKvBaseToLogger {
public:
    CKvLogger(const std::string& fileName, bool enabled);
    ~CKvLogger() override;
    CKvLogger(const CKvLogger&) = delete;
    CKvLogger& operator=(const CKvLogger&) = delete;

    // 0, or -11 when not logging.
    int Log(const std::string& text) override;
    bool IsLogging() const { return file_ != nullptr; }
    const std::string& FileName() const { return fileName_; }
    // Why the path was refused, for the user; empty when it was not.
    const std::string& Problem() const { return problem_; }

    // The bytes one call writes for `text` at local time `when`.
    static std::string FormatLine(const std::tm& when, const std::string& text);

private:
    void Refuse(const std::string& why, int osError);

    std::string fileName_;
    std::string problem_;
    std::FILE* file_ = nullptr;
    std::mutex mutex_;
};

}  // namespace hvx::updater
