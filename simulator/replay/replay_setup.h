#pragma once
// Putting a recording on the bus as a replay device, and saying how its
// replay went.

#include "simulator/sim_folder.h"

#include <filesystem>
#include <string>

namespace hvx::sim::replay {

// Checks `recording`, then makes device `name` answering from a copy of it,
// plugged in at the drive letter the recording names. Empty on success,
// else why not (the recording's own problems among them).
// `image`, when given, is the recorded device's whole medium: reads the
// recording keeps only as digests are answered from it, digest-checked.
std::string create_replay(SimFolder& folder, const std::string& name, const std::filesystem::path& recording,
                          const std::filesystem::path& image = {});

struct ReplayOutcome {
    bool complete = false;  // every recorded command answered, no difference
    std::string text;       // one sentence for a person
};
ReplayOutcome replay_outcome(const SimFolder& folder, const std::string& name);

}  // namespace hvx::sim::replay
