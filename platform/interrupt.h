#pragma once
// The user's request to stop a command-line program (Ctrl+C; on Linux also
// SIGTERM and the terminal hanging up). The handler runs on a thread of its
// own, never inside a signal handler, so it may set events and log; the
// program then winds down through its own cancel path. A second request
// while the first is being handled ends the program at once, as the system
// would have.

#include <functional>

namespace hvx::platform {

// Installs `handler` (one per program; a later call replaces it).
void on_interrupt(std::function<void()> handler);

}  // namespace hvx::platform
