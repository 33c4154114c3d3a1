// Input hvxcam refuses before anything is sent, what it says about the
// recordings set-clock renames, and how a schedule load is completed (a load
// the recorder cut off: linux_hvxcam_cutoff_test.cpp).

#include "setup_tool/cli/schedule_text.h"
#include "setup_tool/cli/tests/hvxcam_program.h"
#include "setup_tool/scheduler/scheduler_chunk.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hvx::setup::cli {
namespace {

// Decodes the first `chunks` chunks of a simulated recorder's state into one model, which starts
// null and is handed to every read_chunk call. If no model comes out, the result is an empty
// vector, so a comparison with expected slots fails instead of dereferencing null.
std::vector<scheduler_slot> slots_of(const sim::RecorderState& s, int chunks) {
    std::unique_ptr<scheduler_model> model;
    for (int i = 0; i < chunks; ++i)
        EXPECT_EQ(read_chunk(model, s.chunks[std::size_t(i)]), chunk_status::ok);
    return model ? model->slots : std::vector<scheduler_slot>{};
}

// Sets 12 of the 168 slots: 10 on Monday and 2 on Saturday.
const std::string kWeek = "kind 3\nMon 08:00-18:00 record\nSat 22:00-24:00 record,motion\n";

TEST_F(HvxcamProgram, EmptyScheduleInputIsRefusedAndClearIsTheDeliberateWay) {
    add("cam", "R45", 'E');
    auto r = run({"schedule", "load", write_file("week.txt", kWeek).string(), "--schedule-mode"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Taken after a successful load, so the comparison below shows that a refused input leaves a
    // real schedule in place, not merely an empty one.
    const auto loaded = read_text(bus.state_file("cam"));

    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"empty.txt", ""}, {"blank.txt", "\n   \n\t\n"}, {"comments.txt", "# nothing here\n  # nor here\n"}}) {
        // No --schedule-mode is given, and status 2 with the "no schedule given" text is still
        // expected: the empty input is the reason reported.
        r = run({"schedule", "load", write_file(name, text).string()});
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_HAS(r.err, name + ": no schedule given (the input is empty); nothing is sent");
        EXPECT_HAS(r.err, "hvxcam schedule clear");
    }
    r = run({"schedule", "load", "-"});  // stdin is /dev/null here
    EXPECT_EQ(r.status, 2);
    EXPECT_HAS(r.err, "-: no schedule given");
    EXPECT_EQ(read_text(bus.state_file("cam")), loaded) << "the schedule is untouched";

    r = run({"schedule", "clear"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_HAS(r.out, "schedule:    kind 3 (1-hour slots), 0 of 168 slots recording\n");
    // Compares whole slots, 7 days of 24, so a leftover trigger or reserved bit fails too; the
    // summary line above counts only the record flag.
    EXPECT_EQ(slots_of(state("cam"), 3), std::vector<scheduler_slot>(168));

    // Clearing follows load's rule on settings byte 9.
    ASSERT_EQ(run({"write-settings", "--bytes", std::string(94, '0') + "01"}).status, 0);
    // The block just written is 47 zero bytes and a final 01, so byte 9 is now 0. The same command
    // that succeeded above is refused, with status 1 and not the 2 used for bad input.
    r = run({"schedule", "clear"});
    EXPECT_EQ(r.status, 1);
    EXPECT_HAS(r.err, "Give --schedule-mode");
}

TEST_F(HvxcamProgram, SetClockPrintsEveryRecordingItRenames) {
    auto hvx = add_with_recordings("cam");

    auto r = run({"set-clock"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The text form gives the full old path but only the new name; the JSON form below gives full
    // paths on both sides, with each backslash doubled.
    EXPECT_HAS(r.out, "renamed E:\\HVX\\HVX_0320260101_0000.avi to _HVX_0320260101_0000.avi\n");
    EXPECT_HAS(r.out, "renamed E:\\HVX\\HVX_0720300101 to _HVX_0720300101\n");
    EXPECT_EQ(r.out.find("HVX_0220251231_2359.avi"), std::string::npos) << "a 2025 recording stays";

    // A single new recording, so the next run must list exactly this one. That also shows that
    // names already starting with an underscore are not renamed again, and the run after it finds
    // nothing to do.
    std::ofstream(hvx / "HVX_0520280101_0000.avi") << "x";
    r = run({"set-clock", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_HAS(r.out, R"("renamed":[{"from":"E:\\HVX\\HVX_0520280101_0000.avi","to":"E:\\HVX\\_HVX_0520280101_0000.avi"}]})");
    r = run({"set-clock", "--json"});
    EXPECT_HAS(r.out, R"("renamed":[]})");
}

// A load cut off between chunks leaves some days new and others old; the
// chunks go highest first, so the last days change first. The same command
// run again writes every chunk and completes it.
TEST_F(HvxcamProgram, RunningAScheduleLoadAgainCompletesAPartlyWrittenOne) {
    add("cam", "R45", 'E');
    const std::string other = "kind 3\nTue 00:00-06:00 record,voice\nFri 10:00-12:00 record\n";
    auto file = write_file("other.txt", other);
    // Loaded first only to obtain the chunks a complete load produces. --schedule-mode is given
    // this once; the later loads go without it and still expect status 0.
    ASSERT_EQ(run({"schedule", "load", file.string(), "--schedule-mode"}).status, 0);
    auto wanted = state("cam");
    ASSERT_EQ(run({"schedule", "load", write_file("week.txt", kWeek).string()}).status, 0);

    auto mixed = state("cam");
    // Index 2 is the highest of the three chunks, hence the first to be sent. Chunks 0 and 1 still
    // hold the week loaded second.
    mixed.chunks[2] = wanted.chunks[2];  // only the first chunk of the new load arrived
    ASSERT_EQ(bus.write_recorder_state("cam", mixed), "");
    // Without a difference between the mixed and the wanted schedule, the load below would prove
    // nothing.
    ASSERT_NE(slots_of(mixed, 3), slots_of(wanted, 3));

    auto r = run({"schedule", "load", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slots_of(state("cam"), 3), slots_of(wanted, 3));
    auto printed = run({"schedule", "print"});
    // substr(7) drops "kind 3" and its line end, leaving the Tuesday and Friday lines. They must
    // appear next to each other and exactly as written, so a leftover Wednesday or Thursday run
    // between them would fail.
    EXPECT_HAS(printed.out, other.substr(7));
}

TEST_F(HvxcamProgram, BadInputSaysWhyWithStatusTwo) {
    add("cam", "R45", 'E');
    const auto before = read_text(bus.state_file("cam"));
    auto plain = write_file("plain.txt", "x");
    // A name under a plain file: the system's own reason (Linux: not a
    // directory; Windows: no such file).
    errno = 0;
    std::FILE* under_plain = std::fopen((plain / "x").string().c_str(), "rb");
    // Read straight after fopen, before another library call can change errno. The text is then
    // expected in hvxcam's own message, which keeps the case independent of the platform's
    // wording.
    const std::string under_plain_error = std::strerror(errno);
    if (under_plain)
        std::fclose(under_plain);
    struct input_case {
        std::vector<std::string> args;
        std::string error;
    };
    // The input files are written while this table is built, before the first run. In pir.txt the
    // first line is valid and the second is not, so the case also checks the line number; it has
    // no "kind" line, and the error reported is still the PIR one.
    for (const auto& c : std::vector<input_case>{
             {{"write-settings", "--file", folder.path().string()},
              "cannot read " + folder.path().string() + ": it is a folder, not a file"},
             {{"schedule", "load", folder.path().string()}, "it is a folder, not a file"},
             {{"write-settings", "--file", (folder.path() / "missing.hex").string()},
              "missing.hex: No such file or directory"},
             {{"schedule", "load", (plain / "x").string()}, (plain / "x").string() + ": " + under_plain_error},
             {{"write-settings", "--bytes", std::string(96, 'f')}, "a settings block of all 0xFF is never sent"},
             {{"write-settings", "--file", write_file("ff.hex", std::string(96, 'F')).string()}, "all 0xFF"},
             {{"schedule", "load", write_file("pir.txt", "Mon 01:00-02:00 record\nTue 01:00-02:00 record,pir\n").string()},
              "pir.txt: line 2: this recorder (R45) offers no PIR trigger"},
         }) {
        auto r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_HAS(r.err, c.error);
        // The reason goes to the error stream alone, so a script reading standard output gets
        // nothing it could take for a result.
        EXPECT_EQ(r.out, "");
    }
    // Compared once after all the cases, so a write by any one of them would show here.
    EXPECT_EQ(read_text(bus.state_file("cam")), before) << "bad input writes nothing";
}

}  // namespace
}  // namespace hvx::setup::cli
