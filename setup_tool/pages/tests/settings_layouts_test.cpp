// The settings layouts as data: what each layout collects from a recorder
// block, without any window. Expected blocks are written out byte by byte
// from the recorder's byte meanings, not derived from the tables.

#include "setup_tool/pages/settings_layouts.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace hvx::setup {
namespace {

// "4 0 1" -> bytes 0..2, every further byte `rest`.
settings_block block_of(const std::string& leading, std::uint8_t rest = 0xFF) {
    settings_block block;
    block.fill(rest);
    std::istringstream in(leading);
    // Read as an int because a byte-sized target would take the character instead: "4" would give
    // 52. The at() call in the loop throws if more numbers are listed than the block holds.
    int value = 0;
    std::size_t i = 0;
    while (in >> value)
        block.at(i++) = static_cast<std::uint8_t>(value);
    return block;
}

// Turns a block into decimal text, so that a failed comparison prints readable byte values side by
// side.
std::string show(const settings_block& block) {
    std::string s;
    for (std::uint8_t b : block)
        s += std::to_string(b) + ' ';
    return s;
}

// Does what a page does between apply and collect, but without controls: the block becomes one
// choice per row, and the choices become a block again. What no row or fixed byte covers comes out
// as 0xFF.
settings_block round_trip(layout_id id, const settings_block& in) {
    const settings_layout& layout = settings_layout_of(id);
    return collect_block(layout, choices_for_block(layout, in));
}

// The first block is what the recorder holds, the second what must go back after passing through
// the layout. They differ wherever a value has no option, a byte is fixed or a byte is unused.
struct collect_case {
    const char* what;
    layout_id layout;
    settings_block recorder;
    settings_block sent;
};

class CollectedBlock : public ::testing::TestWithParam<collect_case> {};

// A value is judged by its own layout. A 4 in byte 6 survives in layout A, which has an option for
// it, but layout B turns it into its default 1 and layout F into its default 2.
TEST_P(CollectedBlock, MatchesTheRecorderBytesTheLayoutKeeps) {
    const collect_case& c = GetParam();
    EXPECT_EQ(show(round_trip(c.layout, c.recorder)), show(c.sent)) << c.what;
}

// Bytes 0.. of each expected block in order; all further bytes are 0xFF.
const collect_case COLLECT_CASES[] = {
    // Defaults: a block of 0xFF (nothing the recorder holds matches) gives every row's default.
    {"A defaults", layout_id::A, block_of(""), block_of("4 0 0 1 1 1 2 0 1 1 1 1 2 1 1 1 2 1 1 1 2")},
    {"B defaults", layout_id::B, block_of(""), block_of("4 3 2 1 1 1 1 0 1 1 1 1 1 1 1 1 2 1 1 1 2 1")},
    {"C defaults", layout_id::C, block_of(""), block_of("4 3 0 1 1 1 1 0 1 1 1 1 2 1 1 1 2 1 1 1 2 1")},
    {"D defaults", layout_id::D, block_of(""), block_of("4 0 0 1 1 1 2 0 1 1 1 2 1 1 1")},
    {"E defaults", layout_id::E, block_of(""), block_of("4 0 0 1 1 1 2 0 1 1 1 2 2 1 1 2 1 1 1 1 2")},
    {"F defaults", layout_id::F, block_of(""), block_of("4 2 2 1 1 0 2 0 1 1 1 2 1 1 1 2 1")},
    {"G defaults", layout_id::G, block_of(""), block_of("4 0 0 1 1 1 2 0 1 1 1 2 2 1 1 2 1")},
    // Every row away from its default; fixed bytes and unused bytes hold junk the page must not send.
    {"A choices, fixed bytes", layout_id::A, block_of("1 1 3 0 0 0 4 2 2 9 9 9 4 9 9 9 9 9 9 9 9", 0),
     block_of("1 1 3 0 0 0 4 2 2 1 1 1 4 1 1 1 2 1 1 1 2")},
    {"B choices, fixed bytes", layout_id::B, block_of("2 2 3 0 0 0 3 1 2 5 4 7 3 7 7 7 7 7 7 7 7 2", 0),
     block_of("2 2 3 0 0 0 3 1 2 5 4 1 3 1 1 1 2 1 1 1 2 2")},
    {"C choices, fixed bytes (PIR off)", layout_id::C, block_of("1 2 1 0 0 0 2 2 2 5 3 7 4 7 7 7 7 7 7 7 7 2", 0),
     block_of("1 2 1 0 0 0 2 2 2 5 3 1 4 1 1 1 2 1 1 1 2 1")},
    {"D choices, motion fixed off", layout_id::D, block_of("2 1 3 0 0 0 1 1 2 3 4 1 4 2 2 2 2", 0),
     block_of("2 1 0 0 0 0 1 1 2 3 4 1 1 1 1")},
    {"E choices, fixed bytes", layout_id::E, block_of("1 1 2 0 0 0 4 1 2 5 3 1 4 2 9 1 2 3 2 4 9 9", 0x33),
     block_of("1 1 2 0 0 0 4 1 2 5 3 1 4 2 1 1 2 3 2 4 2")},
    {"F choices, fixed byte", layout_id::F, block_of("1 3 0 0 0 1 3 2 2 4 2 1 3 2 0 1 3 3 3", 0),
     block_of("1 3 0 0 0 1 3 2 2 4 2 1 3 2 1 1 3")},
    {"G choices, fixed byte", layout_id::G, block_of("2 1 1 0 0 0 4 1 2 2 2 1 1 2 5 1 2 6", 0),
     block_of("2 1 1 0 0 0 4 1 2 2 2 1 1 2 1 1 2")},
    // Values no option carries select the row's default.
    {"B split time 30 min", layout_id::B, block_of("4 3 2 1 1 1 4 0 1 1 1 1 1 1 1 1 2 1 1 1 2 1"),
     block_of("4 3 2 1 1 1 1 0 1 1 1 1 1 1 1 1 2 1 1 1 2 1")},
    {"C split time 30 min", layout_id::C, block_of("4 3 0 1 1 1 4"), block_of("4 3 0 1 1 1 1 0 1 1 1 1 2 1 1 1 2 1 1 1 2 1")},
    {"F split time 30 min", layout_id::F, block_of("4 2 2 1 1 0 4"), block_of("4 2 2 1 1 0 2 0 1 1 1 2 1 1 1 2 1")},
    {"G resolution 1280x720", layout_id::G, block_of("4 3 0 1 1 1 2 0 1 1 1 2 2 1 1 2 1"),
     block_of("4 0 0 1 1 1 2 0 1 1 1 2 2 1 1 2 1")},
    {"E outdoor lighting", layout_id::E, block_of("4 0 0 1 1 1 2 0 1 1 1 2 2 1 1 2 3"),
     block_of("4 0 0 1 1 1 2 0 1 1 1 2 2 1 1 2 1 1 1 1 2")},
    {"A all 0x77", layout_id::A, block_of("", 0x77), block_of("4 0 0 1 1 1 2 0 1 1 1 1 2 1 1 1 2 1 1 1 2")},
    {"F all zero", layout_id::F, block_of("", 0), block_of("4 2 0 0 0 0 2 0 1 1 1 2 1 1 1 2 1")},
};

// Each table entry becomes a test of its own, so one wrong layout does not hide the results of the
// others.
INSTANTIATE_TEST_SUITE_P(Layouts, CollectedBlock, ::testing::ValuesIn(COLLECT_CASES));

// Row counts are smaller than the number of bytes sent, because fixed bytes have no row. Layout A
// sends 21 bytes from 10 rows: bytes 0 to 8 and byte 12 are choices, the other 11 are fixed.
TEST(SettingsLayouts, TheTenModelsShareSevenLayoutsWithTheirRowCounts) {
    const std::pair<layout_id, std::size_t> rows[] = {{layout_id::A, 10}, {layout_id::B, 13}, {layout_id::C, 12},
                                                      {layout_id::D, 11}, {layout_id::E, 19}, {layout_id::F, 16},
                                                      {layout_id::G, 16}};
    for (auto [id, count] : rows) {
        const settings_layout& layout = settings_layout_of(id);
        EXPECT_EQ(layout.id, id);
        EXPECT_EQ(layout.rows.size(), count);
        for (const row_spec& row : layout.rows) {
            // With fewer than two options a row would offer no choice at all.
            EXPECT_GE(row.options.size(), 2u) << row.title;
            EXPECT_LE(row.options.size(), 5u) << row.title;
        }
    }
    // In F and G the Auto On/Off row comes last and may wrap onto several lines, so it has to be
    // scrolled as a whole.
    EXPECT_TRUE(settings_layout_of(layout_id::F).last_row_single_step);
    EXPECT_TRUE(settings_layout_of(layout_id::G).last_row_single_step);
    EXPECT_FALSE(settings_layout_of(layout_id::E).last_row_single_step);
}

// One byte is set on an otherwise unset block, so all other rows stand on their defaults. A value
// of 0xFF therefore asks about the defaults alone.
struct dependents_case {
    const char* what;
    layout_id layout;
    int byte;
    std::uint8_t value;
    // This is also true for layouts in which nothing can disable a standby row, such as A.
    bool standby_usable;
    bool link_usable;
};

class Dependents : public ::testing::TestWithParam<dependents_case> {};

// Checks the rule on choice indexes alone; settings_pages_test.cpp checks that real controls obey
// it.
TEST_P(Dependents, FollowTheChosenOptions) {
    const dependents_case& c = GetParam();
    const settings_layout& layout = settings_layout_of(c.layout);
    settings_block block = unset_block();
    block[static_cast<std::size_t>(c.byte)] = c.value;
    // The state is worked out from the chosen options, not from the raw bytes. That is why a 5 in
    // byte 9 enables no link in layout A, which has no row for that byte.
    dependent_state state = dependents_for(layout, choices_for_block(layout, block));
    EXPECT_EQ(state.dependent_row_enabled, c.standby_usable) << c.what;
    EXPECT_EQ(state.edit_link_enabled, c.link_usable) << c.what;
}

const dependents_case DEPENDENT_CASES[] = {
    {"A: schedule value has no row", layout_id::A, 9, 5, true, false},
    {"B: schedule recording", layout_id::B, 9, 5, true, true},
    {"B: schedule off", layout_id::B, 9, 1, true, false},
    {"C: schedule recording", layout_id::C, 9, 5, true, true},
    {"D: car start-up has a note, no link", layout_id::D, 9, 3, true, false},
    {"E: vibration disabled", layout_id::E, 12, 1, false, false},
    {"E: vibration high", layout_id::E, 12, 4, true, false},
    {"E: schedule on the Auto On/Off row", layout_id::E, 9, 5, true, true},
    {"F: vibration disabled (its default)", layout_id::F, 12, 0xFF, false, false},
    {"F: vibration medium", layout_id::F, 12, 3, true, false},
    {"F: schedule recording (vibration still off)", layout_id::F, 9, 5, false, true},
    {"F: car-activate recording", layout_id::F, 9, 3, false, false},
    {"G: vibration disabled", layout_id::G, 12, 1, false, false},
    {"G: vibration low (its default)", layout_id::G, 12, 0xFF, true, false},
    {"G: car-activate and car-stop", layout_id::G, 9, 4, true, false},
    {"G: schedule recording", layout_id::G, 9, 5, true, true},
};

// The two results are independent. In "F: schedule recording", the 5 in byte 9 enables the link,
// while byte 12 stays 0xFF, selects vibration's default, disabled, and so keeps standby off. The
// same 5 in layout G leaves standby usable, because vibration defaults to low there.
INSTANTIATE_TEST_SUITE_P(Layouts, Dependents, ::testing::ValuesIn(DEPENDENT_CASES));

// Only labels made of digits alone count as plain numbers; a unit after the digits, as in "50Hz",
// already makes the label a text to translate.
TEST(SettingsLayouts, OnlyPlainNumbersStayUntranslated) {
    EXPECT_TRUE(label_is_untranslated("10"));
    EXPECT_TRUE(label_is_untranslated("5"));
    EXPECT_FALSE(label_is_untranslated("50Hz"));
    EXPECT_FALSE(label_is_untranslated("High "));
    EXPECT_FALSE(label_is_untranslated(""));
}

TEST(SettingsLayouts, AChoiceOutsideTheRowStoresTheDefault) {
    const row_spec& quality = settings_layout_of(layout_id::A).rows.front();
    // An index of -1 stands below the first option and 3 just past the last, so both ends of the
    // range fall back to the default value 4.
    EXPECT_EQ(value_of_choice(quality, -1), 4);
    EXPECT_EQ(value_of_choice(quality, 3), 4);
    // Index 2 is the last real option and must still give its own value, not the default.
    EXPECT_EQ(value_of_choice(quality, 2), 1);
}

}  // namespace
}  // namespace hvx::setup
