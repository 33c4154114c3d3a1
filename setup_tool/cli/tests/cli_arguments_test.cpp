/*
 * Checks how a command line becomes a command with its options, and which message a bad one gets.
 * Each case calls parse_arguments on a list of words and inspects the result, which holds either a
 * value or an error text; no recorder is involved. The accepted forms are checked field by field,
 * the refused ones through a table of arguments and expected reasons.
 */
#include "setup_tool/cli/cli_arguments.h"

#include <gtest/gtest.h>

namespace hvx::setup::cli {
namespace {

// 48 bytes in two literals; the blank ending the first keeps the bytes on either side apart. The
// byte at index 9 is 05, which the --bytes case reads back.
const std::string kBlock(
    "04 00 00 01 01 01 02 00 01 05 01 02 02 01 01 02 01 ff ff ff ff ff ff ff "
    "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff");

TEST(Arguments, CommandsWithTheirOptionsAnywhere) {
    auto o = parse_arguments({"--json", "show", "--drive", "f:"});
    // ASSERT rather than EXPECT, because the lines below dereference the value, which a failed
    // parse does not supply.
    ASSERT_TRUE(o) << o.error;
    EXPECT_EQ(o.value->command, command_kind::show);
    EXPECT_EQ(o.value->drive, 'F');
    EXPECT_TRUE(o.value->json);

    o = parse_arguments({"set-clock"});
    ASSERT_TRUE(o);
    EXPECT_FALSE(o.value->local_time) << "no time is the PC's time";
    EXPECT_FALSE(parse_arguments({"set-clock", "now"}).value->local_time);

    // One quoted word or date and time apart: the same local time.
    auto one = parse_arguments({"set-clock", "2025-03-01 12:00:00"});
    auto two = parse_arguments({"set-clock", "2025-03-01", "12:00:00", "--timeout", "2.5"});
    ASSERT_TRUE(one && two);
    // 2025-03-01 12:00:00 counted in seconds since 1970 with no time zone applied, so the result
    // does not depend on the PC's zone.
    EXPECT_EQ(one.value->local_time, 1740830400);
    EXPECT_EQ(two.value->local_time, 1740830400);
    EXPECT_EQ(two.value->timeout, std::chrono::milliseconds(2500));

    o = parse_arguments({"write-settings", "--bytes", kBlock});
    ASSERT_TRUE(o) << o.error;
    EXPECT_EQ((*o.value->block)[9], 5);
    o = parse_arguments({"write-settings", "--file", "block.txt"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o.value->block_file, "block.txt");

    o = parse_arguments({"schedule", "load", "-", "--schedule-mode"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o.value->command, command_kind::schedule_load);
    // A lone "-" is kept as the file name and is not mistaken for an option.
    EXPECT_EQ(o.value->schedule_file, "-");
    EXPECT_TRUE(o.value->schedule_mode);
    EXPECT_EQ(parse_arguments({"schedule", "print"}).value->command, command_kind::schedule_print);
    o = parse_arguments({"schedule", "clear", "--schedule-mode"});
    ASSERT_TRUE(o) << o.error;
    EXPECT_EQ(o.value->command, command_kind::schedule_clear);
    EXPECT_TRUE(o.value->schedule_mode);
    // --help wins over the command it is given with.
    EXPECT_EQ(parse_arguments({"list", "--help"}).value->command, command_kind::help);
    EXPECT_EQ(parse_arguments({"help"}).value->command, command_kind::help);
}

TEST(Arguments, UsageErrorsSayWhatIsWrong) {
    struct bad_case {
        std::vector<std::string> args;
        const char* reason;
    };
    // Several rows sit right at a limit. 2009-12-31 23:59:59 and 2026-01-01 00:00:00 are one
    // second outside the accepted years. 2025-02-30 has the right form but is no date, so its
    // reason differs from that for "yesterday". kBlock.substr(5) drops "04 00", so the row with
    // "0g" still has 48 bytes and only the bad digit can be reported.
    for (const auto& c : std::vector<bad_case>{
             {{}, "no command given"},
             {{"frobnicate"}, "unknown command 'frobnicate'"},
             {{"show", "--verbose"}, "unknown option '--verbose'"},
             {{"show", "extra"}, "unexpected argument 'extra'"},
             {{"show", "--drive"}, "--drive needs a value"},
             {{"show", "--drive", "C"}, "not a drive letter from D to Z"},
             {{"list", "--timeout", "0"}, "--timeout takes a number of seconds"},
             {{"list", "--timeout", "soon"}, "--timeout takes a number of seconds"},
             {{"set-clock", "yesterday"}, "is not a time of the form"},
             {{"set-clock", "2025-02-30 00:00:00"}, "is not a valid date and time"},
             {{"set-clock", "2009-12-31 23:59:59"}, "dates from 2010 to 2025, not 2009"},
             {{"set-clock", "2026-01-01 00:00:00"}, "dates from 2010 to 2025, not 2026"},
             {{"write-settings"}, "either --bytes HEX or --file FILE"},
             {{"write-settings", "--bytes", kBlock, "--file", "x"}, "either --bytes HEX or --file FILE"},
             {{"write-settings", "--bytes", "04 00"}, "--bytes: 2 bytes given; a settings block is exactly 48"},
             {{"write-settings", "--bytes", "04 0g" + kBlock.substr(5)}, "'0g' is not hex"},
             {{"show", "--bytes", kBlock}, "--bytes and --file belong to write-settings"},
             {{"schedule"}, "schedule takes \"print\", \"load FILE\" or \"clear\""},
             {{"schedule", "clear", "x"}, "unexpected"},
             {{"schedule", "load"}, "schedule load needs a FILE"},
             {{"schedule", "print", "--schedule-mode"}, "--schedule-mode belongs to schedule load"},
         }) {
        auto o = parse_arguments(c.args);
        EXPECT_FALSE(o) << c.reason;
        // Only a part of the message is compared, so the wording around the reason may change
        // without breaking the test.
        EXPECT_NE(o.error.find(c.reason), std::string::npos) << o.error;
    }
}

}  // namespace
}  // namespace hvx::setup::cli
