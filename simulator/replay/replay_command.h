#pragma once
// hvxsim's replay command: put a recording on the bus, check one, or say how
// a replay went.

#include "simulator/sim_folder.h"

#include <ostream>
#include <string>
#include <vector>

namespace hvx::sim::replay {

extern const char* const kReplayUsage;

// `args` after the word "replay". Exit status as hvxsim's: 0, 1 failed
// (a recording with problems, a replay that differed), 2 bad usage.
int replay_command(const std::vector<std::string>& args, const std::string& folder, std::ostream& out,
                   std::ostream& err);

}  // namespace hvx::sim::replay
