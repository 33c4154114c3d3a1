#pragma once
// What `hvxsim replay --check` says about a recording someone sent: whether
// every line carries what its kind needs, and what the recording holds.

#include "simulator/replay/recording_reader.h"

#include <map>
#include <string>
#include <vector>

namespace hvx::sim::replay {

struct RecordingSummary {
    std::vector<std::string> problems;  // "line N: ..." each
    std::map<std::string, int> lines_per_op;
    std::vector<std::string> devices;   // in the order they first appear
};

RecordingSummary check_recording(const Recording& recording);

// The drive letter the recorded device had: the first volume a line names
// ("volume E", "raw-volume E", "disk-of E"); 0 when none does.
char recorded_letter(const Recording& recording);

}  // namespace hvx::sim::replay
