#pragma once
// A private file-type association for ".msi" whose open command is a small
// recording script: each run writes its arguments to a file and then waits
// until the test releases it, so a test can look at the window while the
// "installer" is running. Registered through XDG_DATA_HOME, which the MIME
// types manager reads once per process, so one instance serves all tests.

#include <filesystem>
#include <string>
#include <vector>

namespace hvx::launcher::testing {

class recording_opener {
public:
    // The process-wide opener; sets XDG_DATA_HOME on first use, which must come
    // before the first file-type lookup of the process.
    static recording_opener& instance();

    const std::filesystem::path& folder() const { return folder_; }
    // The exit code of the next runs (until reset()); 0 by default.
    void set_exit_code(int code) const;
    // Forgets the runs recorded so far and the exit code.
    void reset() const;
    // The arguments of every run since the last reset.
    std::vector<std::vector<std::string>> runs() const;
    // True while a run waits for release().
    bool running() const;
    void release() const;

    ~recording_opener();

private:
    recording_opener();
    std::filesystem::path folder_;
};

}  // namespace hvx::launcher::testing
