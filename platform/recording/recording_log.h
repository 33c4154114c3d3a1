#pragma once
// The file a device-traffic recording goes to: one line per request and its
// answer, in the order the answers came, written through at once so that a
// program that dies leaves every line before it.

#include "platform/recording/recording_line.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace hvx::platform::recording {

inline constexpr int kFormatVersion = 1;
inline constexpr const char* kFormatName = "hvx-device-traffic";

class Log {
public:
    // Creates `path` anew, refusing links and files with other names, and
    // writes the header. Null with `error` saying why when it cannot.
    // `keep_data`: the bytes of sector reads and writes are kept, not only
    // their digests.
    static std::shared_ptr<Log> open(const std::string& path, bool keep_data, std::string& error);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    bool keep_data() const { return keep_data_; }
    void write(const Line& line);
    // For answers a program polls for (the drives present, the download
    // devices on the bus): written only when the answer to `query` differs
    // from the last one written, so how often a program asked stays out of
    // the recording.
    void write_if_changed(const std::string& query, const Line& line);

private:
    Log(std::FILE* file, bool keep_data) : file_(file), keep_data_(keep_data) {}
    void put(const Line& line);

    std::mutex mutex_;
    std::FILE* file_;
    bool keep_data_;
    std::map<std::string, std::string> last_answers_;
};

}  // namespace hvx::platform::recording
