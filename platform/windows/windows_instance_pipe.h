#pragma once
// The "come to the front" request between two instances of a program: the
// first instance listens on a local named pipe, a later one connects, sends
// one byte and reads whether a window will be raised.

#include <functional>
#include <memory>
#include <string>

namespace hvx::platform::windows {

// The pipe for an instance rule named by `key` (a lock file's full path, a
// mutex name): the same key always gives the same pipe, case ignored.
std::wstring instance_pipe_name(const std::wstring& key);

class RaiseListener {
public:
    // Owns the first instance of `pipe`; when another program already
    // created it, nobody can ask this instance forward.
    explicit RaiseListener(const std::wstring& pipe);
    ~RaiseListener();
    RaiseListener(const RaiseListener&) = delete;
    RaiseListener& operator=(const RaiseListener&) = delete;
    // Called on the listener's thread for each request.
    void set_handler(std::function<bool()> handler);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Asks the listener of `pipe`; true when it says a window will be raised.
// The listener's process is allowed to take the foreground first.
bool ask_pipe_to_front(const std::wstring& pipe);

}  // namespace hvx::platform::windows
