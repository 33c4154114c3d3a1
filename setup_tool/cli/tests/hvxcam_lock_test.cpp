// One recorder, one writer: while another program holds the recorder's
// device lock, hvxcam's writing commands change nothing (no page, no renamed
// recording) and say the recorder is busy; reading goes on. The lock is taken
// here the way every program of the kit takes it.

#include "platform/device_lock.h"
#include "platform/environment.h"
#include "setup_tool/cli/tests/hvxcam_program.h"
#include "setup_tool/link/dvr_interface.h"

#include <cstdlib>
#include <set>

namespace hvx::setup::cli {
namespace {

const std::string kBlock =
    "04 02 02 01 01 00 02 00 01 01 01 02 01 01 01 02 00 ff ff ff ff ff ff ff "
    "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff";

// The lock file lives under the virtual bus's folder, as for the program.
platform::DeviceLockAttempt lock_recorder(const sim::SimFolder& bus, char letter) {
    platform::set_environment_variable("HVX_SIM", bus.root().string());
    auto attempt = platform::try_lock_device(recorder_lock_identity(letter));
    platform::unset_environment_variable("HVX_SIM");
    return attempt;
}

TEST_F(HvxcamProgram, WritesWhileAnotherProgramHoldsTheRecorderAreRefusedAsBusy) {
    auto hvx = add_with_recordings("cam");
    const std::vector<std::filesystem::path> before(std::filesystem::directory_iterator(hvx), {});
    const sim::RecorderState original = state("cam");
    auto held = lock_recorder(bus, 'E');
    ASSERT_EQ(held.result, platform::DeviceLockResult::Locked) << held.detail;

    const std::vector<std::vector<std::string>> writes = {
        {"set-clock"},
        {"set-clock", "2024-05-06 07:08:09"},
        {"write-settings", "--bytes", kBlock},
        {"schedule", "clear", "--schedule-mode"},
    };
    for (const auto& args : writes) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        auto r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_HAS(r.err, "hvxcam: busy: another program is using this device (the recorder at E:)");
        EXPECT_EQ(r.out, "");
        const sim::RecorderState now = state("cam");
        EXPECT_EQ(now.clock, original.clock);
        EXPECT_EQ(now.settings, original.settings);
        EXPECT_EQ(now.chunks, original.chunks);
        const std::vector<std::filesystem::path> after(std::filesystem::directory_iterator(hvx), {});
        EXPECT_EQ(std::set(after.begin(), after.end()), std::set(before.begin(), before.end()))
            << "a recording was renamed although the clock was not set";
    }

    // Reading needs no lock.
    auto show = run({"show"});
    EXPECT_EQ(show.status, 0) << show.err;

    // Once the other program lets go, the same write goes through.
    held.lock.reset();
    auto r = run({"write-settings", "--bytes", kBlock});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(state("cam").settings, original.settings);
}

}  // namespace
}  // namespace hvx::setup::cli
