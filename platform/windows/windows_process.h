#pragma once
// The command line a worker process is started with.

#include <string>
#include <vector>

namespace hvx::platform::windows {

// The command line from which the C runtime's argument split gives back
// exactly `args` (the first is the program name, which may hold no double
// quote: false then, and `line` is left empty).
bool command_line_for(const std::vector<std::wstring>& args, std::wstring& line);

}  // namespace hvx::platform::windows
