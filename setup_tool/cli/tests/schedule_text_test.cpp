/*
 * Checks the text form of a weekly schedule in both directions: a slot model is printed, text is
 * parsed into a model, and random models go through both. The slots form one flat array, day by
 * day from Sunday, with 24 one-hour slots a day for kind 3 and 8 three-hour slots a day for kind
 * 2. Parsing yields either a model or an error text, so the tests look at the model before they
 * use its slots.
 */
#include "setup_tool/cli/schedule_text.h"

#include <gtest/gtest.h>
#include <random>

namespace hvx::setup::cli {
namespace {

// Spreads the low six bits of the code over the six flags in declaration order, lowest bit first.
// Code 37, binary 100101, gives {1, 0, 1, 0, 0, 1}; code 0 gives a free slot.
scheduler_slot slot_with_code(unsigned code) {
    return {std::uint8_t(code & 1), std::uint8_t(code >> 1 & 1), std::uint8_t(code >> 2 & 1),
            std::uint8_t(code >> 3 & 1), std::uint8_t(code >> 4 & 1), std::uint8_t(code >> 5 & 1)};
}

TEST(ScheduleText, PrintsOneLinePerRunWithinADay) {
    scheduler_model m(3);
    for (int h = 8; h < 18; ++h)
        m.slots[std::size_t(24 + h)] = {1, 0, 0, 0, 0, 0};  // Monday 08:00-18:00, always
    m.slots[6 * 24 + 23] = {1, 1, 1, 0, 0, 0};              // Saturday 23:00 on voice or motion
    // Same flags as slot 167, Saturday's last, yet two lines are expected: a run is not joined
    // across the end of the week, and Sunday prints first because it is day 0.
    m.slots[0] = {1, 1, 1, 0, 0, 0};                        // ... running into Sunday 00:00
    std::string text = format_schedule_text(m);
    // One search for the whole block also proves the order of the lines and that nothing is
    // printed between them.
    EXPECT_NE(text.find("kind 3\n"
                        "Sun 00:00-01:00 record,voice,motion\n"
                        "Mon 08:00-18:00 record\n"
                        "Sat 23:00-24:00 record,voice,motion\n"),
              std::string::npos)
        << text;

    scheduler_model k2(2);
    // Slot 8 * 3 + 2 = 26 is day 3, third slot; it starts at hour 2 * 3 = 6 and ends at 9.
    k2.slots[8 * 3 + 2] = {1, 0, 0, 1, 0, 0};  // Wednesday, third 3-hour slot
    EXPECT_NE(format_schedule_text(k2).find("kind 2\nWed 06:00-09:00 record,vibration\n"), std::string::npos);
}

TEST(ScheduleText, EverySlotValueRoundTrips) {
    // The fixed seed makes every run of the test build the same models, so a failure can be
    // repeated.
    std::mt19937 random(7);
    for (int kind : {2, 3}) {
        for (int round = 0; round < 20; ++round) {
            scheduler_model m(kind);
            // Runs of random length and random 6-bit value, free slots among them.
            std::size_t s = 0;
            while (s < m.slots.size()) {
                std::size_t length = 1 + random() % 9;
                // About a third of the runs are forced free. The other codes include ones without
                // the record bit, such as 2, which must survive the trip too.
                scheduler_slot v = random() % 3 == 0 ? scheduler_slot{} : slot_with_code(random() % 64);
                for (std::size_t k = 0; k < length && s < m.slots.size(); ++k)
                    m.slots[s++] = v;
            }
            auto back = parse_schedule_text(format_schedule_text(m), kind);
            // The fatal assertion leaves the test here, before the lines below would dereference a
            // model that was not made.
            ASSERT_TRUE(back.model) << back.error;
            ASSERT_EQ(back.model->kind, kind);
            EXPECT_EQ(back.model->slots, m.slots) << format_schedule_text(m);
        }
    }
}

TEST(ScheduleText, ReadsWhatPeopleWrite) {
    auto r = parse_schedule_text("# my week\n"
                                 "  monday   08:00-10:00 record, motion   # morning\n"
                                 "SAT 21:00-24:00 Record,PIR\n"
                                 "\n"
                                 "Sun 00:00-03:00 record voice\n",
                                 3);
    ASSERT_TRUE(r.model) << r.error;
    EXPECT_EQ(r.model->slots[24 + 8], (scheduler_slot{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(r.model->slots[24 + 9], (scheduler_slot{1, 0, 1, 0, 0, 0}));
    // The end hour is exclusive: 08:00-10:00 fills slots 32 and 33 and leaves 34 free.
    EXPECT_EQ(r.model->slots[24 + 10], scheduler_slot{});
    EXPECT_EQ(r.model->slots[6 * 24 + 23], (scheduler_slot{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(r.model->slots[2], (scheduler_slot{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(r.model->slots[3], scheduler_slot{});

    // Empty text is valid and means a week of free slots, 7 * 8 = 56 for kind 2.
    auto empty = parse_schedule_text("", 2);
    ASSERT_TRUE(empty.model);
    EXPECT_EQ(empty.model->slots, std::vector<scheduler_slot>(56));
}

TEST(ScheduleText, BadLinesAreRefusedWithTheirLineNumber) {
    struct bad_case {
        int kind;
        const char* text;
        // A fragment that must occur in the error; it may leave out the line number or the rest of
        // the message.
        const char* reason;
    };
    for (const auto& c : std::vector<bad_case>{
             {3, "kind 2\n", "line 1: the schedule is of kind 2 but this recorder keeps kind 3"},
             {3, "kind 4\n", "line 1: \"kind\" takes 2"},
             {3, "\nFunday 08:00-09:00 record\n", "line 2: 'Funday' is not a day"},
             {3, "Mon 08:00-09:00\n", "line 1: expected: day start-end flags"},
             {3, "Mon 08:30-09:00 record\n", "not a range of whole hours"},
             {3, "Mon 08:00-25:00 record\n", "not a range of whole hours"},
             {3, "Mon 8-9 record\n", "not a range of whole hours"},
             {3, "Mon 10:00-09:00 record\n", "ends before it starts"},
             {3, "Mon 09:00-09:00 record\n", "ends before it starts"},
             {2, "Mon 08:00-09:00 record\n", "does not fall on the 3-hour slots"},
             {3, "Mon 08:00-09:00 record,sound\n", "'sound' is not a flag"},
             {3, "Mon 08:00-09:00 ,\n", "no flags given"},
             {3, "Mon 08:00-12:00 record\nMon 11:00-13:00 motion\n", "line 2: overlaps line 1 at Mon 11:00"},
             {0, "", "keeps no weekly schedule"},
         }) {
        auto r = parse_schedule_text(c.text, c.kind);
        EXPECT_FALSE(r.model) << c.text;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.text << " -> " << r.error;
    }
}

}  // namespace
}  // namespace hvx::setup::cli
