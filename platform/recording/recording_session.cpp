/*
 * Opens the process's recording log at most once, from HVX_RECORD and HVX_RECORD_DATA, and keeps
 * the log and any failure text in one static session that both getters read.
 */
#include "platform/recording/recording_session.h"

#include "platform/environment.h"

#include <cstdlib>
#include <mutex>

namespace hvx::platform {

namespace {

struct Session {
    std::once_flag opened;
    std::shared_ptr<recording::Log> log;
    std::string problem;
};

Session& session() {
    static Session s;
    std::call_once(s.opened, [] {
        const char* path = std::getenv("HVX_RECORD");
        if (!path || !*path)
            return;
        const char* data = std::getenv("HVX_RECORD_DATA");
        s.log = recording::Log::open(path, data && std::string(data) == "1", s.problem);
    });
    return s;
}

}  // namespace

std::shared_ptr<recording::Log> active_recording() { return session().log; }

std::string recording_problem() { return session().problem; }

// Only changes the environment, so it has no effect once session() has run.
bool record_to(const std::string& path) { return set_environment_variable("HVX_RECORD", path); }

}  // namespace hvx::platform
