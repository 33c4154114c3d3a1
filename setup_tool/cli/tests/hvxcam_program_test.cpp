// Runs the hvxcam program against virtual recorders, as a script would, and
// checks what it printed and what the recorders' state files hold afterwards.

#include "setup_tool/cli/schedule_text.h"
#include "setup_tool/cli/tests/hvxcam_program.h"
#include "setup_tool/scheduler/scheduler_chunk.h"

namespace hvx::setup::cli {
namespace {


// Four recorders cover the ways a drive can stand in the list: E: is served, F: waits behind it,
// G: is ruled out by its marker files, and H: has no card. Unplugging E: later must hand service
// to F:, which is why the order of the steps matters.
TEST_F(HvxcamProgram, ListsRecordersAndShowsTheServedOne) {
    add("car", "R42", 'E');
    add("cam", "R45", 'F');
    add("sealed", "R45", 'G', true, true);  // all four marker files: never served
    add("empty", "R45", 'H', false);

    // F:, G: and H: print dashes although add gave each of them a model, so identity is expected
    // for the served recorder alone. H: gives the other recorder as its reason, not its empty card
    // slot, because a missing card does not rule a recorder out.
    auto list = run({"list"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_HAS(list.out, "E:     R42              1.0.0            yes   yes\n");
    EXPECT_HAS(list.out, "F:     -                -                yes   no (another recorder is served)\n");
    EXPECT_HAS(list.out, "G:     -                -                yes   no (all four marker files on the card)\n");
    EXPECT_HAS(list.out, "H:     -                -                no    no (another recorder is served)\n");

    // In JSON an unknown model or firmware must be null, not the dash of the table, so that a
    // script cannot take the dash for a name.
    auto json = run({"list", "--json"});
    ASSERT_EQ(json.status, 0);
    EXPECT_HAS(json.out, R"({"drive":"E","model":"R42","firmware":"1.0.0","card":true,"served":true,"marker_files":false})");
    EXPECT_HAS(json.out, R"({"drive":"G","model":null,"firmware":null,"card":true,"served":false,"marker_files":true})");

    // The whole output is compared here, which also proves that --drive leaves the other three
    // rows out.
    auto one = run({"list", "--drive", "G:"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "DRIVE  MODEL            FIRMWARE         CARD  SERVED\n"
                       "G:     -                -                yes   no (all four marker files on the card)\n");

    // The drive is given in lower case and without a colon, and must still find E:. The PC's zone
    // is an hour ahead of UTC while the recorder's offset is 0, so a clock converted with the PC's
    // zone would print 01:00:00 and fail.
    auto show = run({"show", "--drive", "e"}, kCentralEurope);
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_HAS(show.out, "drive:       E:\nmodel:       R42\nfirmware:    1.0.0\n"
                         "clock:       2024-01-01 00:00:00 recorder local time\n");
    EXPECT_HAS(show.out, "zone offset: +00:00 (0 s)\ndaylight:    1\n");
    EXPECT_HAS(show.out, "settings:    04 00 00 01 01 01 02 00 01 01 01 02 02 01 01 02 01 ff ff");
    // Kind 2 splits each day into 24 / 3 = 8 slots, and 7 days of 8 slots make the 56.
    EXPECT_HAS(show.out, "schedule:    kind 2 (3-hour slots), 0 of 56 slots recording\n");

    // A drive that exists but is ruled out and a drive that does not exist must fail with
    // different reasons, and neither may leave a partial report on stdout.
    for (auto [drive, reason] : {std::pair{"G", "the recorder at G: is not served: its card holds all four marker"},
                                 std::pair{"J", "no recorder at drive J:"}}) {
        auto r = run({"show", "--drive", drive, "--timeout", "1"});
        EXPECT_EQ(r.status, 1) << drive;
        EXPECT_HAS(r.err, reason);
        EXPECT_EQ(r.out, "");
    }

    // With the R42 gone the R45 is served: kind 3, read over three chunks.
    ASSERT_EQ(bus.unplug("car"), "");
    // The lambda starts from the state already on file and changes four fields, so the daylight
    // value of 1 set by add survives and shows up in the JSON below.
    ASSERT_EQ(bus.write_recorder_state("cam", [&] {
        auto s = state("cam");
        s.clock = 1000000000;
        s.zone_offset = 3600;
        s.firmware = "2.1.7b";
        s.firmware_length = 200;  // clamped by the link; the zero bytes it brings are not shown
        return s;
    }()), "");
    // No drive is named, so this also proves that service moved to F:. The clock 1000000000 is
    // 01:46:40 UTC, and the zone offset of 3600 seconds makes the local time 02:46:40.
    show = run({"show", "--json"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_HAS(show.out, R"({"drive":"F","model":"R45","model_type":5,"identifier":"R45","firmware":"2.1.7b",)"
                         R"("clock":1000000000,"clock_utc":"2001-09-09 01:46:40","local_time":"2001-09-09 02:46:40",)"
                         R"("zone_offset":3600,"daylight":1,)");
    EXPECT_HAS(show.out, R"("schedule":{"kind":3,"hours_per_slot":1,"runs":[]}})");
}

// Status 1 means the command was sound but the recorder could not serve it; status 2 means the
// command or its input was wrong. Scripts tell the two apart by this number, so a new error has to
// be put on the right side.
TEST_F(HvxcamProgram, ErrorsGoToStderrWithTheirExitStatus) {
    auto none = run({"show", "--timeout", "1"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "hvxcam: no recorder found\n");
    auto empty_list = run({"list", "--json"});
    EXPECT_EQ(empty_list.status, 0) << "an empty list is an answer";
    EXPECT_EQ(empty_list.out, "[]\n");

    add("sealed", "R42", 'E', true, true);
    auto sealed = run({"show", "--timeout", "1"});
    EXPECT_EQ(sealed.status, 1);
    EXPECT_HAS(sealed.err, "no recorder to serve: every recorder found holds all four marker files");

    // With E: ruled out by its marker files, F: is the one served even though it has no card. The
    // commands below therefore reach it and fail on the card, not on finding a recorder.
    add("cam", "R45", 'F', false);
    auto before = read_text(bus.state_file("cam"));
    // The settings argument is 96 hex digits, exactly 48 bytes, so it passes the input checks and
    // the missing card is the only thing left to refuse it.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"show"}, {"set-clock"}, {"schedule", "print"}, {"write-settings", "--bytes", std::string(96, 'a')}}) {
        auto r = run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, "hvxcam: the recorder at F: has no memory card\n");
    }
    auto list = run({"list"});
    EXPECT_HAS(list.out, "F:     -                -                no    yes\n");

    // The card goes in before the bad-input cases; otherwise a refusal could come from the missing
    // card, with status 1, and prove nothing about the input.
    ASSERT_EQ(bus.insert_card("cam"), "");
    struct usage_case {
        std::vector<std::string> args;
        const char* error;
    };
    // Most cases break a single rule. The 94 zeros followed by zz have the right length, so only
    // the last pair is at fault, and short.hex counts 2 bytes because its # line is not data.
    for (const auto& c : std::vector<usage_case>{
             {{"frobnicate"}, "hvxcam: unknown command 'frobnicate'\nTry 'hvxcam --help'.\n"},
             {{}, "hvxcam: no command given\n"},
             {{"write-settings", "--bytes", "04 00 01"}, "--bytes: 3 bytes given; a settings block is exactly 48"},
             {{"write-settings", "--bytes", std::string(94, '0') + "zz"}, "'0000"},
             {{"write-settings", "--file", write_file("short.hex", "# too short\n04 00\n").string()},
              "short.hex: 2 bytes given"},
             {{"write-settings", "--file", (folder.path() / "missing.hex").string()}, "cannot read"},
             {{"set-clock", "2030-01-01 00:00:00"}, "dates from 2010 to 2025"},
             {{"schedule", "load", write_file("bad.txt", "Mon 08:00-09:00 recrod\n").string()},
              "bad.txt: line 1: 'recrod' is not a flag"},
         }) {
        auto r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_HAS(r.err, c.error);
    }
    EXPECT_EQ(read_text(bus.state_file("cam")), before) << "bad input writes nothing";

    auto help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_HAS(help.out, "usage: hvxcam");
}

// The TZ strings follow POSIX, where the sign is the reverse of the usual one: CET-1 lies an hour
// ahead of UTC, giving 3600, and NPT-5:45 gives 5 * 3600 + 45 * 60 = 20700.
TEST_F(HvxcamProgram, SetClockWritesUtcAndThePcStandardZone) {
    add("cam", "R45", 'E');
    struct zone_case {
        const char* tz;
        std::int32_t zone;
    };
    for (auto c : {zone_case{kCentralEurope, 3600}, zone_case{"EST5EDT,M3.2.0,M11.1.0", -18000},
                   zone_case{"UTC0", 0}, zone_case{"NPT-5:45", 20700}}) {
        // The PC's time is taken on both sides of the run, so the clock written must fall between
        // the two readings and no tolerance is needed, however slow the run is.
        std::int64_t before = now_seconds();
        auto r = run({"set-clock"}, c.tz);
        std::int64_t after = now_seconds();
        ASSERT_EQ(r.status, 0) << c.tz << r.err;
        auto s = state("cam");
        EXPECT_GE(std::int64_t(s.clock), before) << c.tz;
        EXPECT_LE(std::int64_t(s.clock), after) << c.tz;
        EXPECT_EQ(s.zone_offset, c.zone) << c.tz << ": the standard offset, whatever the season";
        EXPECT_EQ(s.daylight, 0);
        EXPECT_HAS(r.out, "daylight:    0\n");
    }

    // A given time is the recorder's local time: UTC is that minus the zone offset.
    auto r = run({"set-clock", "2025-03-01", "12:00:00"}, kCentralEurope);
    ASSERT_EQ(r.status, 0) << r.err;
    auto s = state("cam");
    // 1740830400 is 12:00:00 UTC on that day; taking off the hour of zone offset gives 1740826800,
    // which is 11:00:00 UTC.
    EXPECT_EQ(s.clock, 1740830400u - 3600u);
    EXPECT_EQ(s.zone_offset, 3600);
    EXPECT_HAS(r.out, "clock:       2025-03-01 12:00:00 recorder local time\n"
                      "clock UTC:   2025-03-01 11:00:00 (1740826800)\n");
    auto shown = run({"show"}, "UTC0");
    EXPECT_HAS(shown.out, "clock:       2025-03-01 12:00:00 recorder local time\n")
        << "the recorder's local time does not depend on the PC that reads it";

    // Here date and time come as one argument, where the call above passed two; both forms must
    // work. July falls in New York's daylight time, yet the standard offset of 18000 seconds
    // applies, not 14400, so 08:30 local is stored as 13:30 UTC.
    r = run({"set-clock", "2025-07-01 08:30:00", "--json"}, "EST5EDT,M3.2.0,M11.1.0");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(state("cam").clock, 1751358600u + 18000u);
    EXPECT_HAS(r.out, R"("local_time":"2025-07-01 08:30:00","zone_offset":-18000,"daylight":0)");
}

TEST_F(HvxcamProgram, SetClockRenamesFutureRecordingsAndReportsWhatItCannot) {
    auto hvx = add_with_recordings("cam");
    // Every name the 2027 recording could move to is taken.
    std::string taken = "HVX_0420270704_1200.avi";
    // The assignment inside the path adds one more underscore on each pass, so ten files appear,
    // from _HVX_0420270704_1200.avi up to the same name behind ten underscores. The rename of the
    // 2027 recording then finds no free name.
    for (int i = 0; i < 10; ++i)
        std::ofstream(hvx / (taken = "_" + taken)) << "x";

    auto r = run({"set-clock"});
    EXPECT_EQ(r.status, 1) << "the clock is set, but a script must learn of the file left behind";
    EXPECT_HAS(r.err, "hvxcam: The files beyond year 2026 cannot be renamed.\n"
                      "Please rename, backup or delete manually.\n(1 entry in E:\\HVX\\)\n");
    // The date follows the two digits after HVX_. The entries of 2026 and 2030 gain an underscore,
    // the blocked 2027 one keeps its name, and the last minute of 2025 is not touched, which fixes
    // the boundary at the turn of 2026.
    EXPECT_TRUE(std::filesystem::exists(hvx / "_HVX_0320260101_0000.avi"));
    EXPECT_TRUE(std::filesystem::exists(hvx / "_HVX_0720300101"));
    EXPECT_TRUE(std::filesystem::exists(hvx / "HVX_0420270704_1200.avi"));
    EXPECT_TRUE(std::filesystem::exists(hvx / "HVX_0220251231_2359.avi"));
    EXPECT_HAS(r.out, "daylight:    0\n");
    // One blocked rename must not stop the clock write. The PC's time is read only after the run,
    // hence the margin of 5 seconds.
    EXPECT_NEAR(double(state("cam").clock), double(now_seconds()), 5.0);
}

// Each byte takes three characters, two digits and a space, so byte n starts at character 3 * n.
// The test below relies on this spacing when it edits the text.
const std::string kR45Block =
    "04 02 02 01 01 00 02 00 01 01 01 02 01 01 01 02 00 ff ff ff ff ff ff ff "
    "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff";

TEST_F(HvxcamProgram, WriteSettingsAndReadBack) {
    add("cam", "R45", 'E');
    auto r = run({"write-settings", "--bytes", kR45Block});
    ASSERT_EQ(r.status, 0) << r.err;
    auto s = state("cam");
    EXPECT_EQ(s.settings[16], 0x00);
    EXPECT_EQ(s.settings[9], 0x01);
    EXPECT_HAS(r.out, "settings:    04 02 02 01 01 00 02 00 01 01 01 02 01 01 01 02 00 ff");
    EXPECT_EQ(s.chunks[0][2], 0) << "byte 9 is not 5: no schedule sent, week start untouched";

    // From a file, with byte 9 = 5: the schedule follows, chunks carry kind, index and week start.
    std::string block5 = kR45Block;
    // Byte 9 starts at character 9 * 3 = 27, and only its two digits are replaced, so the length
    // stays the same.
    block5.replace(27, 2, "05");
    // The file opens with a # line and breaks the block after 48 characters, which is 16 bytes, so
    // comments and line breaks must both be accepted in a settings file.
    auto file = write_file("block.hex", "# R45, scheduled\n" + block5.substr(0, 48) + "\n" + block5.substr(48) + "\n");
    r = run({"write-settings", "--file", file.string(), "--json"}, kCentralEurope);
    ASSERT_EQ(r.status, 0) << r.err;
    s = state("cam");
    EXPECT_EQ(s.settings[9], 5);
    for (std::uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.chunks[i][0], 3);
        EXPECT_EQ(s.chunks[i][1], i);
        // Bytes 2 to 5 of a chunk hold the week start in seconds, lowest byte first. The last byte
        // is widened before the shift because a value of 128 or more would not fit a signed int
        // when shifted by 24.
        std::uint32_t week_start = s.chunks[i][2] | s.chunks[i][3] << 8 | s.chunks[i][4] << 16 | std::uint32_t(s.chunks[i][5]) << 24;
        // The epoch fell on a Thursday, so a Sunday midnight is 3 days, or 259200 seconds, into
        // each 604800-second week counted from it. Adding back the 3600 of the Central European
        // zone must land exactly there.
        EXPECT_EQ((week_start + 3600) % (7 * 86400), 3 * 86400u) << "Sunday 00:00 UTC, less an hour of bias";
    }
    EXPECT_HAS(r.out, R"("settings":"04 02 02 01 01 00 02 00 01 05)");

    // An all-0xFF block is bad input: refused before the link, and nothing is written.
    auto before = read_text(bus.state_file("cam"));
    // 96 digits make a block of the right length, so it is refused for its content and not for its
    // size.
    r = run({"write-settings", "--bytes", std::string(96, 'f')});
    EXPECT_EQ(r.status, 2);
    EXPECT_HAS(r.err, "a settings block of all 0xFF is never sent: \"Please choose one profile before sync settings.\"");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_text(bus.state_file("cam")), before);
}

// A recorder whose device this user may only read is shown, but every write
// stops with what to do (the kit's udev rule), and nothing is written.
TEST_F(HvxcamProgram, RecorderThatMayOnlyBeReadIsShownAndWritesSayHowToGetAccess) {
    add("cam", "R45", 'E');
    // The line is appended, since truncating the file would lose what create wrote there. The
    // stream is a temporary, so it is closed and flushed before hvxcam starts.
    std::ofstream(bus.plugged_file("cam"), std::ios::app) << "access=read-only\n";
    auto r = run({"show"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_HAS(r.out, "R45");

    const auto before = read_text(bus.state_file("cam"));
    // All three commands carry valid input, including a schedule with no runs, so the read-only
    // access is what stops them.
    const std::vector<std::string> writes[] = {
        {"write-settings", "--bytes", kR45Block}, {"set-clock"}, {"schedule", "load", "--schedule-mode",
                                                                   write_file("week.txt", "kind 3\n").string()}};
    for (const auto& args : writes) {
        SCOPED_TRACE(args[0]);
        r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_HAS(r.err, "hvxcam: the recorder at E: cannot be written: this user may only read its device");
        // The kit's rule, never a group such as "disk" (raw access to every disk).
        EXPECT_HAS(r.err, "install the udev rule 70-hvx-devices.rules (package hvx-cam-udev");
        EXPECT_HAS(r.err, "unplug the recorder and plug it in again (or run `udevadm trigger` as root)");
        EXPECT_EQ(r.err.find("disk\""), std::string::npos) << r.err;
        EXPECT_EQ(read_text(bus.state_file("cam")), before);
    }
}

// The slots a recorder's state file holds, decoded the way the link reads them.
std::vector<scheduler_slot> slots_in_state(const sim::RecorderState& s, int chunks) {
    // The model starts out null and is passed by reference through each read_chunk call, so the
    // chunks build up one schedule and are fed in order from 0. Callers pass 3 chunks for kind 3
    // and 1 for kind 2.
    std::unique_ptr<scheduler_model> model;
    // EXPECT is used because ASSERT returns without a value, which a function returning a vector
    // cannot do.
    for (int i = 0; i < chunks; ++i)
        EXPECT_EQ(read_chunk(model, s.chunks[std::size_t(i)]), chunk_status::ok);
    return model ? model->slots : std::vector<scheduler_slot>{};
}

TEST_F(HvxcamProgram, ScheduleLoadAndPrintRoundTrip) {
    add("cam", "R45", 'E');
    // The voice recording runs over midnight from Sunday to Monday but is written as two lines,
    // since a run ends with its day; the printed text must keep that split. The slots add up to 2
    // + 6 + 10 + 1 + 1 = 20.
    const std::string week = "kind 3\n"
                             "Sun 22:00-24:00 record,voice\n"
                             "Mon 00:00-06:00 record,voice\n"
                             "Mon 08:00-18:00 record\n"
                             "Wed 12:00-13:00 record,motion,vibration\n"
                             "Sat 23:00-24:00 record,reserved\n";
    auto file = write_file("week.txt", week);
    auto expected = parse_schedule_text(week, 3);
    ASSERT_TRUE(expected.model) << expected.error;

    auto before = read_text(bus.state_file("cam"));
    // The recorder is not yet in schedule mode, so the load must stop before writing anything and
    // name the flag that switches it.
    auto r = run({"schedule", "load", file.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_HAS(r.err, "byte 9 is 1. Give --schedule-mode");
    EXPECT_EQ(read_text(bus.state_file("cam")), before);

    r = run({"schedule", "load", file.string(), "--schedule-mode"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_HAS(r.out, "schedule:    kind 3 (1-hour slots), 20 of 168 slots recording\n");
    auto s = state("cam");
    EXPECT_EQ(s.settings[9], 5);
    EXPECT_EQ(slots_in_state(s, 3), expected.model->slots);
    // After the 6 header bytes, every 3 bytes hold four slots of 6 bits. Group 13 is the
    // fourteenth, so its third byte is byte 47, and the top 6 bits of that byte are slot 13 * 4 +
    // 3 = 55, the last of the 56 in this chunk.
    EXPECT_EQ(s.chunks[2][6 + 3 * 13 + 2] >> 2, 0b100001) << "Saturday 23:00 is the last slot: record + reserved";

    auto printed = run({"schedule", "print"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    // substr(7) drops the leading kind line, 6 characters and the line break, leaving the runs to
    // be compared.
    EXPECT_HAS(printed.out, week.substr(7)) << "the runs come back as they were written";
    auto again = parse_schedule_text(printed.out, 3);
    ASSERT_TRUE(again.model) << again.error;
    EXPECT_EQ(again.model->slots, expected.model->slots);

    // Loading the printed text changes nothing; PIR is refused on a model that does not offer it.
    r = run({"schedule", "load", write_file("printed.txt", printed.out).string()});
    // No --schedule-mode is needed this time, because the earlier load left byte 9 at 5.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slots_in_state(state("cam"), 3), expected.model->slots);
    r = run({"schedule", "load", write_file("pir.txt", "Tue 01:00-02:00 record,pir\n").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_HAS(r.err, "this recorder (R45) offers no PIR trigger");
    r = run({"schedule", "load", write_file("k2.txt", "kind 2\n").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_HAS(r.err, "the schedule is of kind 2 but this recorder keeps kind 3");
}

TEST_F(HvxcamProgram, KindTwoScheduleIsOneChunkAndRecordersWithoutScheduleSaySo) {
    add("car", "R42", 'E');
    // The file names no kind and lists Friday before Tuesday. The load must take the recorder's
    // kind 2 and report the runs in week order.
    auto file = write_file("week.txt", "Fri 21:00-24:00 record,motion\nTue 00:00-03:00 record\n");
    auto r = run({"schedule", "load", file.string(), "--schedule-mode", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_HAS(r.out, R"("schedule":{"kind":2,"hours_per_slot":3,"runs":[{"day":"Tue","start":"00:00","end":"03:00",)"
                      R"("flags":["record"]},{"day":"Fri","start":"21:00","end":"24:00","flags":["record","motion"]}]})");
    auto s = state("car");
    auto slots = slots_in_state(s, 1);
    // This has to stop the test on a wrong size, as the checks below index straight into the
    // vector.
    ASSERT_EQ(slots.size(), 56u);
    // A slot's index is day * 8 + hour / 3 with Sunday as day 0: Friday 21:00 is 5 * 8 + 7 = 47,
    // and Tuesday 00:00 is 2 * 8 = 16. Record is the first flag of a slot and motion the third.
    EXPECT_EQ(slots[5 * 8 + 7], (scheduler_slot{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(slots[2 * 8], (scheduler_slot{1, 0, 0, 0, 0, 0}));

    // The R42 must go first, or it would stay the served recorder and the R41 would not be asked.
    ASSERT_EQ(bus.unplug("car"), "");
    add("plain", "R41", 'F');
    r = run({"schedule", "print"});
    EXPECT_EQ(r.status, 1);
    EXPECT_HAS(r.err, "the recorder at F: (R41) keeps no weekly schedule");
}

// Passing false for sim leaves HVX_SIM unset, and start also drops any value inherited from the
// caller's environment, so the program cannot fall back on a virtual bus.
TEST_F(HvxcamProgram, RunsOnTheLinuxBackendToo) {
    // No recorder can be plugged in here; the program must still scan and answer.
    auto r = run({"list", "--json"}, "UTC0", false);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.front(), '[');
}

}  // namespace
}  // namespace hvx::setup::cli
