/*
 * Pins down the schedule chunk format and how chunks are built and read. Fixed chunks are compared
 * byte for byte, because a round trip alone would not notice a mistake that both directions share;
 * random weeks then go through both directions. Further tests check that refused input changes
 * neither the output chunk nor an existing model. The random weeks use fixed seeds, so a failure
 * can be repeated.
 */
#include "setup_tool/scheduler/scheduler_chunk.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace hvx::setup {
namespace {

using chunk = std::array<std::uint8_t, SCHEDULE_CHUNK_SIZE>;

// Wednesday 2024-05-15 12:34:56 UTC; its week started Sunday 2024-05-12 00:00 UTC = 1715472000.
constexpr std::int64_t MAY_15_2024 = 1715776496;

TEST(SlotCode, BitsFollowTheSlotBytes) {
    struct code_case { scheduler_slot slot; std::uint8_t code; };
    for (const code_case c : {code_case{{0, 0, 0, 0, 0, 0}, 0}, code_case{{1, 0, 1, 0, 0, 0}, 5},
                              code_case{{1, 1, 0, 1, 0, 0}, 0x0B}, code_case{{1, 0, 0, 0, 1, 0}, 0x11},
                              code_case{{0, 0, 0, 0, 0, 1}, 0x20}, code_case{{1, 1, 1, 1, 1, 1}, 0x3F},
                              code_case{{3, 2, 0, 0, 0, 0}, 1}}) {  // only the lowest bit of a byte counts
        EXPECT_EQ(slot_code(c.slot), c.code);
    }
    // Covers all 64 codes, so a bit that is lost or swapped in only one direction shows up.
    for (int code = 0; code < 64; ++code)
        EXPECT_EQ(slot_code(slot_from_code(static_cast<std::uint8_t>(code))), code);
}

TEST(WeekStartTime, IsSundayMidnightUtcPlusTheBias) {
    struct week_case { const char* name; std::int64_t utc; std::int32_t bias; std::uint32_t expected; };
    // The bias is in minutes and is added: -60 gives 1715472000 - 3600 = 1715468400, and 300 adds
    // 18000. The epoch is a Thursday, so its week began four days earlier at -345600, which is
    // 0xFFFABA00 as an unsigned 32-bit value. In the last case the week starts at 4296758400, and
    // subtracting 2^32 leaves 1791104.
    const week_case cases[] = {
        {"Wednesday", MAY_15_2024, 0, 1715472000},
        {"Sunday midnight itself", 1715472000, 0, 1715472000},
        {"last second of Saturday", 1716076799, 0, 1715472000},
        {"next Sunday", 1716076800, 0, 1716076800},
        {"UTC+1 (bias -60)", MAY_15_2024, -60, 1715468400},
        {"UTC-5 (bias 300)", MAY_15_2024, 300, 1715490000},
        {"the epoch, a Thursday: low 32 bits of a negative time", 0, 0, 0xFFFABA00},
        {"before the epoch", -3600, 0, 0xFFFABA00},
        {"after 2106: low 32 bits", 4296844800, 0, 1791104},
    };
    for (const week_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(week_start_time({c.utc, c.bias}), c.expected);
    }
}

TEST(WeekStartTime, ClockFromAPlatformTimePoint) {
    // The extra 999 milliseconds must be dropped, not rounded up to the next second.
    const auto at = std::chrono::system_clock::time_point{std::chrono::seconds{MAY_15_2024}} +
                    std::chrono::milliseconds{999};
    const week_clock clock = week_clock_at(at, -60);
    EXPECT_EQ(clock.utc_seconds, MAY_15_2024);
    EXPECT_EQ(clock.bias_minutes, -60);
}

// Byte-exact chunks written from the chunk format table.
TEST(BuildChunk, Kind2ChunkMatchesTheFormatByteForByte) {
    scheduler_model model(2);
    model.slots[0] = {1, 0, 1, 0, 0, 0};   // code 5
    model.slots[4] = {1, 0, 0, 0, 0, 0};   // codes 1, 2, 3, 4 in group 1
    model.slots[5] = {0, 1, 0, 0, 0, 0};
    model.slots[6] = {1, 1, 0, 0, 0, 0};
    model.slots[7] = {0, 0, 1, 0, 0, 0};
    model.slots[9] = {1, 0, 0, 0, 1, 0};   // code 0x11, second of group 2
    model.slots[55] = {1, 1, 1, 1, 1, 1};  // code 0x3F, last of group 13

    // Group g starts at byte 6 + 3g, lowest byte first. Slots 4 to 7 are group 1 and give 0x103081
    // at byte 9. Slot 9 is the second of group 2, so 0x11 << 6 = 0x440 is at byte 12. Slot 55 is
    // the last of group 13, and 0x3F << 18 puts 0xFC in byte 47.
    chunk expected{};
    expected[0] = 2;
    expected[1] = 0;
    // 1715472000 - 3600 = 0x663FF870
    expected[2] = 0x70; expected[3] = 0xF8; expected[4] = 0x3F; expected[5] = 0x66;
    expected[6] = 0x05; expected[7] = 0x00; expected[8] = 0x00;
    expected[9] = 0x81; expected[10] = 0x30; expected[11] = 0x10;
    expected[12] = 0x40; expected[13] = 0x04; expected[14] = 0x00;
    expected[45] = 0x00; expected[46] = 0x00; expected[47] = 0xFC;

    chunk built;
    // The filler shows any byte that build_chunk() leaves unwritten, including those that should
    // become zero.
    built.fill(0xAA);
    ASSERT_EQ(build_chunk(model, 0, {MAY_15_2024, -60}, built), chunk_status::ok);
    EXPECT_EQ(built, expected);
}

TEST(BuildChunk, Kind3ChunkTwoCarriesSlots112To167Only) {
    scheduler_model model(3);
    // The slots of the two earlier chunks are set so that a wrong starting offset would bring
    // their bits into chunk 2, which begins at 2 × 56 = 112.
    model.slots[0] = {1, 1, 1, 1, 1, 1};     // chunk 0
    model.slots[111] = {1, 1, 1, 1, 1, 1};   // chunk 1, last slot
    model.slots[112] = {1, 0, 0, 0, 0, 0};   // code 1
    model.slots[113] = {1, 1, 0, 0, 0, 1};   // code 0x23 with the reserved bit
    model.slots[167] = {1, 0, 0, 1, 0, 0};   // code 9, last slot of the week

    chunk expected{};
    expected[0] = 3;
    expected[1] = 2;
    expected[2] = 0x00; expected[3] = 0xBA; expected[4] = 0xFA; expected[5] = 0xFF;  // epoch week: -4 days
    expected[6] = 0xC1; expected[7] = 0x08; expected[8] = 0x00;   // 1 | 0x23 << 6
    expected[45] = 0x00; expected[46] = 0x00; expected[47] = 0x24;  // 9 << 18

    chunk built{};
    ASSERT_EQ(build_chunk(model, 2, {0, 0}, built), chunk_status::ok);
    EXPECT_EQ(built, expected);
}

TEST(BuildChunk, RefusesWhatItCannotBuildAndLeavesTheChunkAlone) {
    struct refuse_case { const char* name; int kind; std::size_t slots; int index; chunk_status status; };
    // Index 256 cut to the chunk's single index byte would be 0, which exists, so the check has to
    // see the full number. In the last case chunk 1 needs 112 slots and only 100 are there.
    const refuse_case cases[] = {
        {"kind above 3", 4, 56, 0, chunk_status::unknown_kind},
        {"kind 0", 0, 0, 0, chunk_status::no_schedule},
        {"kind 2 has no chunk 1", 2, 56, 1, chunk_status::outside_model},
        {"kind 3 has no chunk 3", 3, 168, 3, chunk_status::outside_model},
        {"negative index", 3, 168, -1, chunk_status::outside_model},
        {"index 256 does not wrap to 0", 3, 168, 256, chunk_status::outside_model},
        {"slot vector shorter than the kind", 3, 100, 1, chunk_status::outside_model},
    };
    for (const refuse_case& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler_model model(c.kind);
        // Sets the slot count of the case, whatever number the constructor made for the kind.
        model.slots.resize(c.slots);
        chunk out;
        out.fill(0xAA);
        EXPECT_EQ(build_chunk(model, c.index, {MAY_15_2024, 0}, out), c.status);
        for (auto b : out)
            ASSERT_EQ(b, 0xAA);
    }
}

// The standard fixes the output of mt19937, so a seed gives the same week on every platform; the
// remainder keeps each code within six bits.
scheduler_model random_week(int kind, unsigned seed) {
    std::mt19937 random(seed);
    scheduler_model model(kind);
    for (auto& slot : model.slots)
        slot = slot_from_code(static_cast<std::uint8_t>(random() % 64));
    // The first and last slot always carry data, so a round trip that misses either end of the
    // week cannot pass by chance.
    model.slots[0] = slot_from_code(0x3F);
    model.slots.back() = slot_from_code(0x21);
    return model;
}

TEST(ChunkRoundTrip, EveryChunkOfBothKindsReadsBackIntoTheSameWeek) {
    for (int kind : {2, 3}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", seed " << seed);
            const scheduler_model sent = random_week(kind, seed);
            // Starts as null: the first chunk has to create the model, and the following ones have
            // to add to it without losing what is already there.
            std::unique_ptr<scheduler_model> received;
            for (int index = 0; index < chunk_count(kind); ++index) {
                chunk bytes{};
                ASSERT_EQ(build_chunk(sent, index, {MAY_15_2024, -60}, bytes), chunk_status::ok);
                EXPECT_EQ(bytes[0], kind);
                EXPECT_EQ(bytes[1], index);
                ASSERT_EQ(read_chunk(received, bytes), chunk_status::ok);
            }
            ASSERT_NE(received, nullptr);
            EXPECT_EQ(received->kind, kind);
            EXPECT_EQ(received->slots, sent.slots);
        }
    }
}

TEST(ReadChunk, ChunkOverwritesOnlyItsOwnSlotsOfAnExistingModel) {
    auto model = std::make_unique<scheduler_model>(3);
    model->slots.assign(168, slot_from_code(0x05));
    model->offered_triggers.pir = 1;
    // Kept to show that a chunk of the same kind edits the existing object, which also preserves
    // the offered triggers.
    const scheduler_model* same = model.get();

    chunk bytes{};
    bytes[0] = 3;
    bytes[1] = 1;
    bytes[6] = 0x01;   // slot 56: record
    // The top six bits of the last byte are the fourth code of group 13, 0xFC >> 2 = 0x3F.
    bytes[47] = 0xFC;  // slot 111: every bit
    ASSERT_EQ(read_chunk(model, bytes), chunk_status::ok);
    EXPECT_EQ(model.get(), same);
    EXPECT_EQ(model->offered_triggers.pir, 1);
    // Slots outside 56 to 111 must keep code 5. Inside, the zero bytes of the chunk must clear the
    // old value, except at the two ends set above.
    for (int s = 0; s < 168; ++s) {
        std::uint8_t code = 0x05;
        if (s >= 56 && s <= 111)
            code = s == 56 ? 0x01 : s == 111 ? 0x3F : 0x00;
        ASSERT_EQ(slot_code(model->slots[s]), code) << "slot " << s;
    }
}

// A kind 2 slot covers three hours and a kind 3 slot one, so the old slots cannot be kept beside
// the new ones. Only chunk 0 arrives here, which is why slot 56 of the new model must be empty.
TEST(ReadChunk, ChunkOfAnotherKindReplacesTheModelInsteadOfMixingHours) {
    auto model = std::make_unique<scheduler_model>(2);
    model->slots.assign(56, slot_from_code(0x01));
    const scheduler_model sent = random_week(3, 7);
    chunk bytes{};
    ASSERT_EQ(build_chunk(sent, 0, {}, bytes), chunk_status::ok);

    ASSERT_EQ(read_chunk(model, bytes), chunk_status::ok);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->kind, 3);
    ASSERT_EQ(model->slots.size(), 168u);
    EXPECT_TRUE(std::equal(sent.slots.begin(), sent.slots.begin() + 56, model->slots.begin()));
    EXPECT_EQ(model->slots[56], scheduler_slot{});
}

TEST(ReadChunk, BadChunksAreRefusedAndLoseNothing) {
    // A well-formed kind 2 chunk with every slot bit set, so one that was wrongly accepted would
    // visibly change the model.
    auto valid = [] {
        std::vector<std::uint8_t> bytes(SCHEDULE_CHUNK_SIZE, 0xFF);
        bytes[0] = 2;
        bytes[1] = 0;
        return bytes;
    };
    struct bad_case { const char* name; std::vector<std::uint8_t> bytes; chunk_status status; };
    std::vector<bad_case> cases{
        {"empty", {}, chunk_status::wrong_size},
        {"truncated to 47 bytes", valid(), chunk_status::wrong_size},
        {"one byte too many", {}, chunk_status::wrong_size},
        {"kind 0", valid(), chunk_status::no_schedule},
        {"kind 1", valid(), chunk_status::no_schedule},
        {"kind 4", valid(), chunk_status::unknown_kind},
        {"kind 0xFF", valid(), chunk_status::unknown_kind},
        {"kind 2, index 1", valid(), chunk_status::outside_model},
        {"kind 3, index 3", valid(), chunk_status::outside_model},
        {"kind 3, index 0xFF", valid(), chunk_status::outside_model},
    };
    // The edits address the cases by position, so inserting or reordering entries above means
    // renumbering these lines.
    cases[1].bytes.pop_back();
    cases[2].bytes = valid();
    cases[2].bytes.push_back(0);
    cases[3].bytes[0] = 0;
    cases[4].bytes[0] = 1;
    cases[5].bytes[0] = 4;
    cases[6].bytes[0] = 0xFF;
    cases[7].bytes[1] = 1;
    cases[8].bytes[0] = 3; cases[8].bytes[1] = 3;
    cases[9].bytes[0] = 3; cases[9].bytes[1] = 0xFF;

    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused chunk must not create a model where there was none.
        std::unique_ptr<scheduler_model> none;
        EXPECT_EQ(read_chunk(none, c.bytes), c.status);
        EXPECT_EQ(none, nullptr);

        // Runs against both kinds, so a bad chunk meets a model of its own kind as well as one of
        // another, which a good chunk would replace.
        for (int kind : {2, 3}) {
            auto model = std::make_unique<scheduler_model>(random_week(kind, 11));
            const scheduler_model before = *model;
            const scheduler_model* same = model.get();
            EXPECT_EQ(read_chunk(model, c.bytes), c.status);
            // Stops here on a mismatch, since the comparisons below only make sense for the
            // original object.
            ASSERT_EQ(model.get(), same);
            EXPECT_EQ(model->kind, kind);
            EXPECT_EQ(model->slots, before.slots);
        }
        EXPECT_STRNE(describe(c.status), "ok");
    }
}

TEST(ReadChunk, ModelWhoseSlotsAreShortIsLeftAlone) {
    auto model = std::make_unique<scheduler_model>(3);
    // Chunk 1 covers slots 56 to 111, so part of it would still fit into 100 slots. Slot 56 must
    // stay empty, which shows that nothing is written before the whole range is checked.
    model->slots.resize(100);
    chunk bytes{};
    bytes[0] = 3;
    bytes[1] = 1;
    bytes[6] = 0x3F;
    EXPECT_EQ(read_chunk(model, bytes), chunk_status::outside_model);
    EXPECT_EQ(model->slots.size(), 100u);
    EXPECT_EQ(model->slots[56], scheduler_slot{});
}

// The recorder link builds a translator per conversion through the base class.
TEST(Translator, WorksThroughTheBaseAndIgnoresHeaderBytes) {
    const scheduler_model sent = random_week(3, 5);
    const std::unique_ptr<scheduler_dvr_packet_translator> translator =
        std::make_unique<scheduler_dvr_packet_translator_I_II>();

    chunk bytes{};
    // 0x99 is no schedule kind; the translator reads only the index byte and leaves the rest of
    // the header to its caller.
    bytes[0] = 0x99;
    bytes[1] = 2;
    bytes[2] = 0x12; bytes[3] = 0x34; bytes[4] = 0x56; bytes[5] = 0x78;
    ASSERT_TRUE(translator->to_packet(bytes, sent));
    EXPECT_EQ(bytes[0], 0x99);
    EXPECT_EQ(bytes[2], 0x12);
    EXPECT_EQ(bytes[5], 0x78);

    scheduler_model received(3);
    ASSERT_TRUE(translator->from_packet(received, bytes));
    // Only the 56 slots from 112 on were carried. Slot 0 is set in the sent week but must stay
    // empty in the received one.
    EXPECT_TRUE(std::equal(sent.slots.begin() + 112, sent.slots.end(), received.slots.begin() + 112));
    EXPECT_EQ(received.slots[0], scheduler_slot{});
}

}  // namespace
}  // namespace hvx::setup
