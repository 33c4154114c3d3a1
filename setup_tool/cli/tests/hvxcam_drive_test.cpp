// Which recorder hvxcam reads and writes, when it waits for one, and what it
// says when the one it reads does not answer.

#include "setup_tool/cli/tests/hvxcam_program.h"

#include <thread>

namespace hvx::setup::cli {
namespace {

TEST_F(HvxcamProgram, DriveChoosesTheRecorderAmongSeveral) {
    add("car", "R42", 'E');
    add("cam", "R45", 'F');
    add("sealed", "R45", 'G', true, true);
    const auto car_before = read_text(bus.state_file("car"));

    auto show = run({"show", "--drive", "F"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_HAS(show.out, "drive:       F:\nmodel:       R45\n");

    auto set = run({"set-clock", "2025-03-01 12:00:00", "--drive", "f"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(state("cam").clock, 1740830400u);
    EXPECT_EQ(read_text(bus.state_file("car")), car_before) << "the recorder not chosen is never written";

    auto list = run({"list", "--drive", "F"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_HAS(list.out, "F:     R45              1.0.0            yes   yes\n");

    // Without --drive the first recorder is served, as in the setup tool.
    show = run({"show"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_HAS(show.out, "drive:       E:\nmodel:       R42\n");

    auto sealed = run({"show", "--drive", "G"});  // present: no waiting for the timeout
    EXPECT_EQ(sealed.status, 1);
    EXPECT_HAS(sealed.err, "the recorder at G: is not served: its card holds all four marker files");
}

// A recorder whose pages do not come back (here: a state file it cannot
// read, so every page answers with a medium error) is a failure, never a
// model, a 1970 clock and zero settings.
TEST_F(HvxcamProgram, ARecorderThatCannotBeReadIsAFailureNotData) {
    add("cam", "R45", 'E');
    std::ofstream(bus.state_file("cam"), std::ios::trunc) << "this is not a state file\n";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"show"}, {"show", "--json"}, {"schedule", "print"}, {"set-clock"}, {"write-settings", "--bytes",
                                                                                   std::string(96, '0')}}) {
        SCOPED_TRACE(args[0]);
        auto r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_HAS(r.err, "hvxcam: the recorder at E: could not be read");
        EXPECT_EQ(r.err.find("1970"), std::string::npos);
    }
    auto list = run({"list"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_HAS(list.out, "E:     -                -                yes   yes\n") << "no model made up from zeros";
}

TEST_F(HvxcamProgram, TimeoutWaitsForARecorderToBePluggedIn) {
    auto program = start({"show", "--timeout", "20"});
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    add("cam", "R45", 'E');
    auto r = finish(std::move(program));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_HAS(r.out, "drive:       E:\nmodel:       R45\n");

    // The chosen drive is waited for too, even with another recorder present.
    program = start({"show", "--drive", "F", "--timeout", "20"});
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    add("car", "R42", 'F');
    r = finish(std::move(program));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_HAS(r.out, "drive:       F:\nmodel:       R42\n");

    // Nothing plugged in: the wait ends with the timeout, and `list` never waits.
    ASSERT_EQ(bus.unplug("cam"), "");
    ASSERT_EQ(bus.unplug("car"), "");
    auto t0 = std::chrono::steady_clock::now();
    r = run({"show", "--timeout", "1.5"});
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hvxcam: no recorder found\n");
    EXPECT_GE(waited, std::chrono::milliseconds(1000)) << "it waited for a recorder";
    r = run({"list", "--json"});
    EXPECT_EQ(r.out, "[]\n");
}

}  // namespace
}  // namespace hvx::setup::cli
