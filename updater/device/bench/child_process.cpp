/*
 * Runs a program as a child, captures its standard output and gathers its resource figures from
 * the kernel. The order in RunChild matters: output is drained until the pipe closes, the exit is
 * awaited without reaping, the /proc counters are read, and only then is the child reaped for its
 * status and peak memory.
 */
#include "updater/device/bench/child_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace hvx::updater::bench {

namespace {

// The keys are matched with their colon, as the stream splits "rchar: 123" at the space. If the
// file can't be opened, both counters stay 0.
void ReadIoCounters(pid_t pid, ChildRun& run) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            run.readCalls = value;
        else if (key == "wchar:")
            run.writeCalls = value;
    }
}

// `name` itself when it holds a slash, else the first executable of that
// name in PATH, /usr/sbin or /sbin; empty when there is none.
std::string FindProgram(const std::string& name) {
    // A name with a slash isn't tested here; if it can't be run, execv fails and the child exits
    // with 127.
    if (name.find('/') != std::string::npos)
        return name;
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    dirs += ":/usr/sbin:/sbin";
    std::istringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':')) {
        // An empty PATH entry stands for the current directory.
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

}  // namespace

std::string SelfPath() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    // readlink adds no terminator, so the length comes from its return value.
    return std::string(path, static_cast<std::size_t>(n));
}

ChildRun RunChild(const std::vector<std::string>& argv) {
    ChildRun run;
    if (argv.empty())
        return run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return run;

    // Built before the fork: the child only calls async-signal-safe functions.
    std::vector<char*> args;
    // These pointers borrow the strings in `argv`. execv takes non-const pointers, hence the cast,
    // and needs the closing null.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string program = FindProgram(argv[0]);
    if (program.empty()) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return run;
    }

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return run;
    }
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    // True once the fork worked, even if execv then fails. The parent must close its own write end
    // next, or the read loop would never see the end of the output.
    run.started = true;
    ::close(pipeFds[1]);
    char buffer[4096];
    // Reading comes before waiting because a child that fills the pipe blocks until someone
    // empties it. Only an interrupted read is retried.
    for (;;) {
        ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            run.output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);

    siginfo_t info{};
    // WNOWAIT leaves the finished child as a zombie, so its /proc entry can still be read.
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ReadIoCounters(pid, run);

    int status = 0;
    struct rusage usage {};
    // Reaps the child, after which its /proc entry is gone. The usage returned belongs to this
    // child, not to the sum over earlier ones.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.peakRssKib = usage.ru_maxrss;
    // A child killed by a signal gives -1, while a failed execv shows as 127.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace hvx::updater::bench
