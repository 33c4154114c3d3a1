// Processes on Linux: fork and exec of /proc/self/exe, wait(2), isatty(3),
// mkdtemp(3).

#include "platform/process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hvx::platform {

namespace {

// Holds the pid that wait_for_any compares with what wait(2) returns. The destructor neither kills
// nor reaps, so dropping the object leaves the process running.
class LinuxChild : public ChildProcess {
public:
    explicit LinuxChild(pid_t pid) : pid(pid) {}
    const pid_t pid;
};

}  // namespace

// Success here means that fork worked: a child that cannot open its files or exec ends with code
// 127, which the caller learns from wait_for_any. `args[0]` becomes the new program's argv[0].
ChildStart start_own_program(const std::vector<std::string>& args, const std::string& output) {
    ChildStart start;
    // These pointers borrow the strings in `args`; execv needs the closing null to find the end of
    // the list.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        start.problem = std::string("cannot start a worker process: ") + std::strerror(errno);
        return start;
    }
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0)
            ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    start.process = std::make_unique<LinuxChild>(pid);
    return start;
}

// Blocks until a listed child ends. `ok` stays false for an empty list or when wait(2) fails, for
// instance with no children left. The entries must come from start_own_program, since the cast to
// LinuxChild is unchecked.
ChildEnd wait_for_any(const std::vector<ChildProcess*>& running, bool& ok) {
    ok = false;
    ChildEnd end;
    if (running.empty())
        return end;
    for (;;) {
        int status = 0;
        const pid_t pid = ::wait(&status);
        if (pid < 0) {
            if (errno == EINTR)
                continue;
            return end;
        }
        for (std::size_t i = 0; i < running.size(); ++i)
            if (static_cast<LinuxChild*>(running[i])->pid == pid) {
                end.index = i;
                // A child that calls exit(3) gives 3; one killed by a signal has no exit code and
                // gives -1.
                end.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                ok = true;
                return end;
            }
        // A child this call was not asked about: not ours to report.
    }
}

bool is_terminal(StandardStream stream) {
    const int fd = stream == StandardStream::Input ? 0 : stream == StandardStream::Output ? 1 : 2;
    return ::isatty(fd) == 1;
}

// mkdtemp replaces the six X's in place, so `name` holds the real path afterwards.
std::string make_private_scratch_folder(const std::string& prefix, std::string& problem) {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(name.data())) {
        problem = "cannot make a scratch folder in /tmp";
        return {};
    }
    return name;
}

}  // namespace hvx::platform
