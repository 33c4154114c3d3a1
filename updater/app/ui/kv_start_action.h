#pragma once
// What one START decides once the update road has run, shared by the main
// window and the run without a display: the result the road did not report
// itself is reported, the run's exit code is kept, a player that was
// written is started again, and the end is one of three: Complete, Not
// updated (nothing was written, the exit code says so) or Error.

#include "updater/device/kv_update_road.h"

#include <cstdint>

namespace hvx::updater {

class CKvCmdLineProcessor;
class CKvUpdaterApplication;

enum class KvStartEnd { Complete, NotUpdated, Failed };

struct KvStartOutcome {
    int result = 0;
    std::uint16_t flags = 0;
    KvStartEnd end = KvStartEnd::Complete;
    // The status the end shows: "Complete", "Not updated" or "Error".
    int StatusCode() const;
};

// The road's switches from the command line.
KvUpdateSwitches SwitchesOf(const CKvCmdLineProcessor& cmd);

// A question of the update (string `id`), logged with its answer: a silent
// run takes Yes, as "default" does for the questions it skips; otherwise
// the program's box asks.
bool AskUpdateQuestion(CKvUpdaterApplication& app, int id);

// `reportedByRoad`: the last code the road reported through its face.
KvStartOutcome FinishStart(CKvUpdaterApplication& app, int result, std::uint16_t flags, int reportedByRoad);

}  // namespace hvx::updater
