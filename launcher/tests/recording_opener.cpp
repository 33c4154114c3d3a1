/*
 * Builds a throwaway file-type association and talks to its script through files in one folder.
 * The script writes a run file, creates "running", then polls for "release" and finally takes its
 * exit code from "exit_code" if that exists. The methods here create, read or remove those files,
 * so no other channel links the test to the script.
 */
#include "launcher/tests/recording_opener.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace hvx::launcher::testing {

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on file when the
    // function returns.
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

recording_opener& recording_opener::instance() {
    static recording_opener opener;
    return opener;
}

recording_opener::recording_opener() {
    // wx lower-cases every line of a .desktop file, so the script's path must
    // be lower-case: no random mixed-case suffix here.
    folder_ = fs::path("/tmp") / ("hvx-launcher-test-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left behind.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "data" / "applications");

    const std::string dir = folder_.string();
    const fs::path script = folder_ / "record.sh";
    // Arguments end in a zero byte, so spaces and line breaks survive. They go to a .tmp file that
    // is renamed when complete, and "running" appears only after that, so a test that sees it can
    // already read the run.
    write_file(script,
               "#!/bin/sh\n"
               "out=" + dir + "/run.$$\n"
               ": > \"$out.tmp\"\n"
               "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.tmp\"; done\n"
               "mv \"$out.tmp\" \"$out\"\n"
               "touch " + dir + "/running\n"
               "i=0\n"
               "while [ ! -e " + dir + "/release ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
               "rm -f " + dir + "/release " + dir + "/running\n"
               "[ -e " + dir + "/exit_code ] && exit \"$(cat " + dir + "/exit_code)\"\n"
               "exit 0\n");
    // The script is started as a program and needs execute permission.
    fs::permissions(script, fs::perms::owner_all);

    write_file(folder_ / "data" / "applications" / "hvx-record.desktop",
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Record\n"
               "Exec=" + script.string() + " %f\n"
               "MimeType=application/x-msi;\n");
    write_file(folder_ / "data" / "applications" / "defaults.list",
               "[Default Applications]\napplication/x-msi=hvx-record.desktop\n");
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
}

recording_opener::~recording_opener() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void recording_opener::reset() const {
    for (const auto& entry : fs::directory_iterator(folder_))
        if (entry.path().filename().string().rfind("run.", 0) == 0)
            fs::remove(entry.path());
    // A leftover release file would let the next script end without waiting.
    fs::remove(folder_ / "release");
    fs::remove(folder_ / "exit_code");
}

// The script reads this after its release, so the code may still be set while a run waits.
void recording_opener::set_exit_code(int code) const { write_file(folder_ / "exit_code", std::to_string(code)); }

std::vector<std::vector<std::string>> recording_opener::runs() const {
    std::vector<std::vector<std::string>> result;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        const std::string name = entry.path().filename().string();
        // A .tmp file is a run still being written.
        if (name.rfind("run.", 0) != 0 || name.find(".tmp") != std::string::npos)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> arguments;
        std::size_t start = 0;
        // "a\0b\0" gives "a" from 0 to 1, then "b" from 2 to 3. Empty arguments are kept, and a
        // run without arguments yields an empty list. Runs come in directory order, not by time.
        for (auto end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
            arguments.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        result.push_back(std::move(arguments));
    }
    return result;
}

bool recording_opener::running() const {
    return fs::exists(folder_ / "running");
}

void recording_opener::release() const {
    // Only the file's existence counts; the script removes it on its way out.
    write_file(folder_ / "release", "");
}

}  // namespace hvx::launcher::testing
