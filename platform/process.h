#pragma once
// Processes of this program: workers started from it (never through a shell:
// each argument reaches the worker as given), waiting for them, whether a
// standard stream is a terminal a person reads, and a scratch folder only
// this user can use.

#include <memory>
#include <string>
#include <vector>

namespace hvx::platform {

class ChildProcess {
public:
    virtual ~ChildProcess() = default;
};

struct ChildStart {
    std::unique_ptr<ChildProcess> process;  // set when it started
    std::string problem;                    // why not, when it did not
};

// Starts this same program file with `args` (args[0] is the name it is
// given, the rest its arguments), standard input from nothing and standard
// output and error both into `output`, which is created anew.
ChildStart start_own_program(const std::vector<std::string>& args, const std::string& output);

struct ChildEnd {
    std::size_t index = 0;  // which of the waited-for processes ended
    int exit = -1;          // its exit status, -1 when it did not exit by itself
};

// Waits until one of `running` (none of them null, none already reported)
// ends. `ok` is false when there is nothing to wait for or the wait failed.
ChildEnd wait_for_any(const std::vector<ChildProcess*>& running, bool& ok);

enum class StandardStream { Input, Output, Error };

// Whether the stream is a console or terminal (a file, pipe or the null
// device is not). For an output stream on a console, the console is also
// set to act on the cursor sequences that progress lines redraw with.
bool is_terminal(StandardStream stream);

// A new folder in the system's temporary folder, named `prefix` and a unique
// ending, that only this user may enter; empty when none could be made
// (`problem` says why).
std::string make_private_scratch_folder(const std::string& prefix, std::string& problem);

}  // namespace hvx::platform
