#pragma once
// The update log: one line per call, "<local date and time>: <text>", with
// CR LF line ends, flushed at once. The file is created anew on each run and
// kept from other writers; when it cannot be opened logging is off.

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

    // The bytes one call writes for `text` at local time `when`.
    static std::string FormatLine(const std::tm& when, const std::string& text);

private:
    std::string fileName_;
    std::FILE* file_ = nullptr;
    std::mutex mutex_;
};

}  // namespace hvx::updater
