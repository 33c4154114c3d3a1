/*
 * Opens the recording file, writes its header and appends lines under a mutex, so that lines from
 * several threads never mix. Both public writers take the lock and then call put, which relies on
 * it being held.
 */
#include "platform/recording/recording_log.h"

#include "platform/log_file.h"

#include <cstring>

namespace hvx::platform::recording {

std::shared_ptr<Log> Log::open(const std::string& path, bool keep_data, std::string& error) {
    LogFileOpen opened = open_log_file(path);
    if (!opened.file) {
        // The most specific reason wins: a refusal text, then the system error, and with neither,
        // another writer.
        error = "cannot write the recording " + path + ": " +
                (!opened.refusal.empty() ? opened.refusal
                 : opened.os_error   ? std::string(std::strerror(opened.os_error))
                                     : std::string("another program is writing it"));
        return nullptr;
    }
    // The constructor is private, so make_shared could not call it.
    std::shared_ptr<Log> log(new Log(opened.file, keep_data));
    log->write(Line("recording").text("format", kFormatName).number("version", kFormatVersion).flag("data", keep_data));
    return log;
}

Log::~Log() { std::fclose(file_); }

void Log::put(const Line& line) {
    std::string text = "{" + line.body() + "}\n";
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

void Log::write(const Line& line) {
    std::lock_guard lock(mutex_);
    put(line);
}

void Log::write_if_changed(const std::string& query, const Line& line) {
    std::lock_guard lock(mutex_);
    // The first answer to a query is stored and written; later ones are compared with the stored
    // body and replace it only when they differ.
    auto [it, inserted] = last_answers_.try_emplace(query, line.body());
    if (!inserted) {
        if (it->second == line.body())
            return;
        it->second = line.body();
    }
    put(line);
}

}  // namespace hvx::platform::recording
