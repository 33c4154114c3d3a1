/*
 * Starts a program with posix_spawn and keeps its process id to wait on. The three standard
 * streams are opened by file actions that run in the child, so this process's own streams stay as
 * they are. Whoever drops the returned object without calling wait blocks in its destructor until
 * the program ends.
 */
#include "test_support/program_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace hvx::testing {

namespace {

class posix_program : public started_program {
public:
    explicit posix_program(pid_t pid) : pid_(pid) {}
    ~posix_program() override {
        if (pid_)
            wait();
    }
    int wait() override {
        int wstatus = 0;
        // A zero pid_ means the child was already collected. Passing 0 on to waitpid would wait
        // for any child of this process group.
        if (!pid_ || ::waitpid(pid_, &wstatus, 0) != pid_)
            return -1;
        pid_ = 0;
        // Exit status 3 gives 3; an end by SIGKILL (9) gives 137.
        return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }

private:
    pid_t pid_;
};

}  // namespace

std::unique_ptr<started_program> start_program(const std::filesystem::path& program,
                                               const std::vector<std::string>& args,
                                               const std::vector<std::string>& environment,
                                               const std::filesystem::path& out_file,
                                               const std::filesystem::path& err_file) {
    // posix_spawn wants pointers to writable characters, hence the copies. They must outlive the
    // call and not change once their pointers are taken.
    std::vector<std::string> strings = environment;
    std::vector<char*> envp, argv;
    for (auto& e : strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = program.string();
    std::vector<std::string> arg_strings = args;
    argv.push_back(name.data());
    for (auto& a : arg_strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // The name is used as a path; PATH is not searched.
    int failed = posix_spawn(&pid, name.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return nullptr;
    return std::make_unique<posix_program>(pid);
}

std::vector<std::string> current_environment() {
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e)
        result.emplace_back(*e);
    return result;
}

}  // namespace hvx::testing
