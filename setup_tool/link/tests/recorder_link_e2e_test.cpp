// The recorder link end to end: the two modules wired as the main window
// wires them, running their own workers, talking to virtual recorders through
// the virtual platform. What reaches "the main window" is what the bridge's
// reaction receives; the simulator's state file shows what the recorder holds.

#include "platform/device_lock.h"
#include "platform/environment.h"
#include "setup_tool/link/device_state_record.h"
#include "setup_tool/link/model_registry.h"
#include "setup_tool/link/tests/link_rig.h"
#include "simulator/card_contents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace hvx::setup {
namespace {

namespace fs = std::filesystem;
using testing::link_rig;

// The member initialiser builds the rig before SetUp runs, so the baseline is the message count
// with the link already in place but not yet started. Each test plugs in its recorders first and
// calls start() itself.
class RecorderLink : public ::testing::Test {
protected:
    void SetUp() override { baseline_ = message::live_count(); }
    void TearDown() override {
        // The rig has to go before the count is compared: a message still queued is freed only
        // when its module ends, so checking first would report messages that are merely waiting.
        rig.reset();
        EXPECT_EQ(message::live_count(), baseline_) << "a message outlived the link";
    }
    link_rig& link() { return *rig; }

    std::unique_ptr<link_rig> rig = std::make_unique<link_rig>();
    int baseline_ = 0;
};

// What the recorder holds now, from its state file.
sim::RecorderState state_of(link_rig& link, const std::string& name) {
    // EXPECT and not ASSERT, because a gtest fatal check cannot be used in a function that returns
    // a value. On a failed read the caller gets a default state, so the test goes on with a
    // recorded failure instead of dereferencing an empty optional.
    std::string error;
    auto s = link.state_of(name, &error);
    EXPECT_TRUE(s) << "state file unreadable: " << error;
    return s.value_or(sim::RecorderState{});
}

// Slot codes of one chunk group, as the wire carries them: four 6-bit codes in
// a 24-bit little-endian number.
void put_group(sim::ScheduleChunk& chunk, int group, std::array<std::uint8_t, 4> codes) {
    // Code k lands in bits 6k to 6k+5. Example: {1, 2, 3, 4} gives 1 + 2*64 + 3*4096 + 4*262144 =
    // 0x103081, stored as the bytes 81 30 10.
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= std::uint32_t(codes[std::size_t(k)] & 0x3F) << (6 * k);
    // Six header bytes come before the slots: kind, chunk index and a four-byte week start. A
    // chunk covers 56 slots in 14 groups, so group 13, the last, fills bytes 45 to 47.
    for (int b = 0; b < 3; ++b)
        chunk[std::size_t(6 + 3 * group + b)] = std::uint8_t(v >> (8 * b));
}
// The inverse of put_group for one slot, counted from the start of its chunk and not of the week.
// Slot 26 is group 6, position 2: bytes 24 to 26 are joined and shifted right by 12.
std::uint8_t code_in(const sim::ScheduleChunk& chunk, int slot_in_chunk) {
    int group = slot_in_chunk / 4, k = slot_in_chunk % 4;
    std::uint32_t v = 0;
    for (int b = 0; b < 3; ++b)
        v |= std::uint32_t(chunk[std::size_t(6 + 3 * group + b)]) << (8 * b);
    return std::uint8_t((v >> (6 * k)) & 0x3F);
}
// Spreads the six bits of a code over the slot's fields in declaration order, lowest bit first.
// Code 9 is binary 001001, so it sets the first and fourth fields; code 0 gives the default slot,
// which the tests treat as free.
scheduler_slot slot(std::uint8_t code) {
    return {std::uint8_t(code & 1), std::uint8_t(code >> 1 & 1), std::uint8_t(code >> 2 & 1),
            std::uint8_t(code >> 3 & 1), std::uint8_t(code >> 4 & 1), std::uint8_t(code >> 5 & 1)};
}

// Gives the simulator's block the array type that the bridge and the model use, so the two can be
// compared and edited. The source must hold exactly 48 bytes, since the output array is not
// cleared beforehand and the copy does not check the length.
std::array<std::uint8_t, 48> block_of(const sim::SettingsBlock& b) {
    std::array<std::uint8_t, 48> out;
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

// Takes the model's lock itself, so callers must have let go of it; that is why tests which call
// this keep their own guards in inner scopes. An empty settings block is all 0xFF, not zero, so a
// zero-filled block does not count as reset.
bool is_reset(const recorder_data_model& m) {
    std::lock_guard guard(m.lock);
    return m.model_type == DEFAULT_MODEL_TYPE && m.firmware_version.empty() && m.clock == 0 &&
           m.zone_offset == 0 && !m.schedule &&
           std::all_of(m.settings_block.begin(), m.settings_block.end(), [](std::uint8_t b) { return b == 0xFF; });
}

// --- Connection ------------------------------------------------------------

TEST_F(RecorderLink, KindTwoRecorderIsReadOnceAndShown) {
    // Each value is set explicitly, so the model checks at the end compare against known numbers
    // that travelled through the recorder's pages.
    auto state = sim::factory_state("R42");
    state.firmware = "2.3.14";
    state.clock = 1735689600;
    state.zone_offset = -18000;
    state.daylight = 1;
    ASSERT_EQ(link().add_recorder("r42", 'E', state), "");
    link().start();
    ASSERT_TRUE(link().settle());

    EXPECT_EQ(link().sent_by_recorder_side(MSG_DRIVE_ARRIVED).size(), 23u) << "one per letter D to Z";
    EXPECT_EQ(link().sent_by_recorder_side(MSG_READ_ALL_PAGES).size(), 1u);
    EXPECT_EQ(link().sent_by_recorder_side(MSG_DEVICE_STATE).size(), 1u);
    EXPECT_TRUE(link().sent_by_bridge(MSG_READ_NEXT_SCHEDULE_CHUNK).empty()) << "a kind-2 schedule is one chunk";
    // A fatal check, because the next line indexes the first entry.
    ASSERT_EQ(link().window.types(), std::vector<std::uint32_t>{MSG_DEVICE_STATE});
    EXPECT_EQ(link().window.seen()[0].data[record::letter], 'E');
    EXPECT_EQ(link().bridge.current_drive(), 'E');

    // Held to the end of the test body. The guard is released before TearDown destroys the rig, so
    // the link's shutdown never meets a lock held here.
    std::lock_guard guard(link().model.lock);
    EXPECT_EQ(link().model.model_type, model_type_from_identifier(L"R42"));
    EXPECT_EQ(link().model.firmware_version, L"2.3.14");
    EXPECT_EQ(link().model.clock, 1735689600);
    EXPECT_EQ(link().model.zone_offset, -18000);
    EXPECT_EQ(link().model.daylight_flag, 1);
    EXPECT_EQ(link().model.settings_block, block_of(state.settings));
    ASSERT_TRUE(link().model.schedule);
    EXPECT_EQ(link().model.schedule->kind, 2);
    EXPECT_EQ(link().model.schedule->offered_triggers.pir, 0);
}

// One distinctive group goes into each chunk, so a chunk that is lost, swapped or applied at the
// wrong offset shows up as wrong slots. Chunk n starts at week slot 56n: group 13 of chunk 2
// begins at 112 + 52 = 164.
TEST_F(RecorderLink, KindThreeRecorderArrivesInThreeChunksAndOnlyTheLastIsShown) {
    auto state = sim::factory_state("R45");
    put_group(state.chunks[0], 0, {1, 1, 1, 1});    // slots 0-3: always record
    put_group(state.chunks[1], 0, {1, 2, 3, 4});    // slots 56-59
    put_group(state.chunks[2], 13, {5, 5, 5, 5});   // slots 164-167: record on motion
    ASSERT_EQ(link().add_recorder("r45", 'E', state), "");
    link().start();
    ASSERT_TRUE(link().settle());

    auto records = link().sent_by_recorder_side(MSG_DEVICE_STATE);
    ASSERT_EQ(records.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].data[record::chunk_index], i) << "chunks arrive 0, 1, 2";
        EXPECT_EQ(records[i].data[record::chunk_kind], 3);
    }
    auto asks = link().sent_by_bridge(MSG_READ_NEXT_SCHEDULE_CHUNK);
    // Two requests for three chunks: chunk 0 comes with the first read, and the bridge asks for 1
    // and 2 by index.
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0].data[record::chunk_index], 1);
    EXPECT_EQ(asks[1].data[record::chunk_index], 2);

    auto shown = link().window.seen();
    ASSERT_EQ(shown.size(), 1u) << "the window hears of the recorder once, after the last chunk";
    EXPECT_EQ(shown[0].type, MSG_DEVICE_STATE);
    EXPECT_EQ(shown[0].data[record::chunk_index], 2);

    std::lock_guard guard(link().model.lock);
    ASSERT_TRUE(link().model.schedule);
    const auto& week = *link().model.schedule;
    EXPECT_EQ(week.kind, 3);
    ASSERT_EQ(week.slots.size(), 168u);
    for (int s = 0; s < 168; ++s) {
        // Rebuilds the expected code from the groups set above. Slots 56 to 59 give 1 to 4 through
        // s - 55, so a reversed order inside a group would be noticed; slots outside the three
        // groups must be free.
        std::uint8_t code = s < 4 ? 1 : s >= 56 && s < 60 ? std::uint8_t(s - 55) : s >= 164 ? 5 : 0;
        EXPECT_EQ(week.slots[std::size_t(s)], slot(code)) << "slot " << s;
    }
}

TEST_F(RecorderLink, OnlyTheFirstOfTwoRecordersIsServedAndTheOtherLeavesUnnoticed) {
    ASSERT_EQ(link().add_recorder("first", 'E', sim::factory_state("R42")), "");
    ASSERT_EQ(link().add_recorder("second", 'F', sim::factory_state("R45")), "");
    link().start();
    ASSERT_TRUE(link().settle());
    auto chosen = link().sent_by_recorder_side(MSG_RECORDER_CHOSEN);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(payload_letter(chosen[0].data), 'E');
    EXPECT_EQ(link().recorder.registry().state_of('F'), FILES_MISSING) << "remembered, not served";
    ASSERT_EQ(link().window.types(), std::vector<std::uint32_t>{MSG_DEVICE_STATE});

    ASSERT_EQ(link().bus.unplug("second"), "");
    // The test runs the drive check itself after unplugging, so the loss is noticed at a known
    // point instead of whenever some notification might arrive.
    link().recorder.check_known_drives();
    ASSERT_TRUE(link().settle());
    auto gone = link().sent_by_recorder_side(MSG_RECORDER_GONE);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(payload_letter(gone[0].data), 'F');
    // The window's log has not been cleared since the start, so an unchanged list means that the
    // loss of F added nothing to it.
    EXPECT_EQ(link().window.types(), std::vector<std::uint32_t>{MSG_DEVICE_STATE}) << "the bridge ignores it";
    EXPECT_EQ(link().bridge.current_drive(), 'E');
    {
        // Scoped so that the lock is free again before the second unplug: the model is reset then,
        // and is_reset takes the same lock at the end.
        std::lock_guard guard(link().model.lock);
        EXPECT_EQ(link().model.model_type, model_type_from_identifier(L"R42"));
    }

    ASSERT_EQ(link().bus.unplug("first"), "");
    link().recorder.check_known_drives();
    ASSERT_TRUE(link().settle());
    EXPECT_EQ(link().window.types(), (std::vector<std::uint32_t>{MSG_DEVICE_STATE, MSG_RECORDER_GONE}));
    EXPECT_EQ(link().bridge.current_drive(), 0);
    EXPECT_TRUE(is_reset(link().model));
}

TEST_F(RecorderLink, RecorderWithMarkerFilesIsRegisteredNeverServedAndDoesNotBlockAnother) {
    // The marked recorder gets the lower letter on purpose. Choosing F then shows that E was
    // passed over because of its files, and not just because another recorder was found first.
    ASSERT_EQ(link().add_recorder("marked", 'E', sim::factory_state("R45"), true, true), "");
    ASSERT_EQ(link().add_recorder("plain", 'F', sim::factory_state("R42")), "");
    link().start();
    ASSERT_TRUE(link().settle());
    EXPECT_EQ(link().recorder.registry().state_of('E'), FILES_ALL_PRESENT);
    auto chosen = link().sent_by_recorder_side(MSG_RECORDER_CHOSEN);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(payload_letter(chosen[0].data), 'F');
    EXPECT_EQ(link().bridge.current_drive(), 'F');
    for (const auto& m : link().traffic.messages()) {
        // Only messages of the full record size carry a device-state record. The size check keeps
        // shorter payloads, such as a bare letter, from being indexed at record offsets.
        if (m.data.size() == record::size) {
            EXPECT_EQ(m.data[record::letter], 'F') << "the marked recorder's pages are never read";
        }
    }

    ASSERT_EQ(link().bus.unplug("marked"), "");
    link().recorder.check_known_drives();
    ASSERT_TRUE(link().settle());
    // Unlike the unserved recorder with state FILES_MISSING in the previous test, one with
    // FILES_ALL_PRESENT leaves without any gone message; it is only dropped from the registry.
    EXPECT_TRUE(link().sent_by_recorder_side(MSG_RECORDER_GONE).empty());
    EXPECT_FALSE(link().recorder.registry().contains('E'));
    EXPECT_EQ(link().window.types(), std::vector<std::uint32_t>{MSG_DEVICE_STATE});
}

TEST_F(RecorderLink, RecorderWithoutCardReachesTheWindowAsNotAccessibleWithTheModelReset) {
    ASSERT_EQ(link().add_recorder("r45", 'E', sim::factory_state("R45"), false), "");
    {
        // Whatever an earlier recorder left behind must go.
        std::lock_guard guard(link().model.lock);
        // Stale values are planted before the link starts. A fresh model might already look reset,
        // so without them is_reset could pass even if nobody had cleared anything.
        link().model.model_type = 5;
        link().model.firmware_version = L"old";
        link().model.schedule = std::make_unique<scheduler_model>(3);
    }
    link().start();
    ASSERT_TRUE(link().settle());
    auto shown = link().window.seen();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, MSG_RECORDER_NO_CARD);
    EXPECT_EQ(payload_letter(shown[0].data), 'E');
    EXPECT_TRUE(link().sent_by_recorder_side(MSG_DEVICE_STATE).empty());
    // The drive is still registered although it could not be read: the lack of a card affects what
    // is shown, not whether the recorder is known.
    EXPECT_TRUE(link().recorder.registry().contains('E'));
    EXPECT_TRUE(is_reset(link().model));
}

// --- Writes ----------------------------------------------------------------

TEST_F(RecorderLink, SettingsWithScheduleAreWrittenBlockFirstThenChunksDownToZeroAndReadBack) {
    // Covers the whole path of a sync: the edited model, the order of the requests, the bytes on
    // the recorder, and the model after the re-reads.
    auto before = sim::factory_state("R45");
    ASSERT_EQ(link().add_recorder("r45", 'E', before), "");
    auto block = block_of(before.settings);
    // The value 5 at byte 9 makes the sync send the schedule as well as the block. Byte 20 is only
    // a recognisable change that can be looked for in the final re-read.
    block[9] = 5;
    block[20] = 0x42;
    // A slow user-interface thread: the re-read that the settings write asks
    // for is converted before the page's send has returned. What is written
    // must still be the schedule the user edited.
    link().recorder.after_enqueue = [&](std::uint32_t type) {
        if (type != MSG_WRITE_SETTINGS_BLOCK)
            return;
        // Polls for about two seconds at most. The lock is taken anew for each look and released
        // before the sleep, since the re-read needs it to update the model; holding it throughout
        // would keep the awaited change from ever happening.
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard guard(link().model.lock);
                if (link().model.settings_block == block)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    link().start();
    ASSERT_TRUE(link().settle());
    {
        // As the schedule dialog leaves it: Monday 02:00-03:59 on vibration,
        // and the last hour of the week always.
        std::lock_guard guard(link().model.lock);
        ASSERT_TRUE(link().model.schedule);
        // Slots are hours counted from Sunday 00:00, so Monday 02:00 is 24 + 2 = 26, and 167 is
        // Saturday 23:00. Both ends of a range are included.
        ASSERT_TRUE(apply_range(slot(9), {26, 27, link().model.schedule.get()}));
        ASSERT_TRUE(apply_range(slot(1), {167, 167, link().model.schedule.get()}));
    }
    // The first read has already filled both logs. Clearing them leaves only what the sync causes,
    // which the exact lists below depend on.
    link().requests.clear();
    link().window.clear();
    link().bridge.send_settings(block);
    ASSERT_TRUE(link().settle());

    // Pairs each write with its chunk index. A settings write has none and gets -1, so its payload
    // is not read at a chunk offset.
    std::vector<std::pair<std::uint32_t, int>> writes;
    for (const auto& m : link().requests.messages())
        if (m.type != MSG_READ_NEXT_SCHEDULE_CHUNK)
            writes.push_back({m.type, m.type == MSG_WRITE_SETTINGS_BLOCK ? -1 : m.data[record::chunk_index]});
    // Chunk 0 goes last and under its own message type, so the closing re-read starts only after
    // the whole schedule is on the recorder.
    EXPECT_EQ(writes, (std::vector<std::pair<std::uint32_t, int>>{{MSG_WRITE_SETTINGS_BLOCK, -1},
                                                                   {MSG_WRITE_SCHEDULE_CHUNK, 2},
                                                                   {MSG_WRITE_SCHEDULE_CHUNK, 1},
                                                                   {MSG_WRITE_SCHEDULE_CHUNK_THEN_READ, 0}}));

    auto after = state_of(link(), "r45");
    EXPECT_EQ(block_of(after.settings), block);
    std::int64_t bias = link().platform_->time_zone_bias_minutes();
    for (int n = 0; n < 3; ++n) {
        const auto& chunk = after.chunks[std::size_t(n)];
        EXPECT_EQ(chunk[0], 3) << "chunk " << n;
        EXPECT_EQ(chunk[1], n) << "chunk " << n;
        // Little-endian. The top byte is widened to unsigned before the shift, because a byte of
        // 0x80 or more moved up by 24 does not fit a signed 32-bit int.
        std::uint32_t week_start = chunk[2] | chunk[3] << 8 | chunk[4] << 16 | std::uint32_t(chunk[5]) << 24;
        // Sunday 00:00 UTC falls 3 days into a week counted from Thursday 1970-01-01.
        EXPECT_EQ((std::int64_t(week_start) - 60 * bias) % 604800, 259200) << "chunk " << n;
    }
    EXPECT_EQ(code_in(after.chunks[0], 26), 9);
    EXPECT_EQ(code_in(after.chunks[0], 27), 9);
    // The first slot after the edited range must be untouched, which catches an end that is off by
    // one.
    EXPECT_EQ(code_in(after.chunks[0], 28), 0);
    // Week slot 167 is the last position of chunk 2: 167 - 112 = 55.
    EXPECT_EQ(code_in(after.chunks[2], 55), 1);

    // Both re-reads (after the block and after chunk 0) reach the window, each
    // after its own three chunks.
    auto shown = link().window.seen();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& m : shown) {
        EXPECT_EQ(m.type, MSG_DEVICE_STATE);
        EXPECT_EQ(m.data[record::chunk_index], 2);
    }
    EXPECT_EQ(shown.back().data[record::settings + 20], 0x42);
    std::lock_guard guard(link().model.lock);
    EXPECT_EQ(link().model.settings_block, block);
    ASSERT_TRUE(link().model.schedule);
    // The first re-read took place while the old schedule was still on the recorder. Finding the
    // edited slots here shows that the second one replaced it in the model.
    EXPECT_EQ(link().model.schedule->slots[26], slot(9));
    EXPECT_EQ(link().model.schedule->slots[167], slot(1));
}

// Sets TZ for one test and puts it back afterwards.
class scoped_time_zone {
public:
    // The old value is copied before TZ changes, because the pointer from getenv may stop being
    // valid once the environment is modified. tzset makes the C library pick up the new zone.
    explicit scoped_time_zone(const char* tz) {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        platform::set_environment_variable("TZ", tz);
        ::tzset();
    }
    ~scoped_time_zone() {
        // A variable that was unset is removed again and not set to an empty string, since the C
        // library treats the two differently. The environment belongs to the whole process, so
        // later tests would otherwise run in this zone.
        if (old_)
            platform::set_environment_variable("TZ", old_->c_str());
        else
            platform::unset_environment_variable("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST_F(RecorderLink, SetClockWritesThePcTimeAndStandardZoneOrTheGivenTime) {
    scoped_time_zone cet("CET-1CEST,M3.5.0,M10.5.0/3");  // UTC+1, daylight saving in summer
    auto state = sim::factory_state("R42");
    // Both values differ from what the clock write should leave, 3600 and 0, so a write that
    // skipped these fields would be caught.
    state.zone_offset = -28800;
    state.daylight = 1;
    ASSERT_EQ(link().add_recorder("r42", 'E', state), "");
    link().start();
    ASSERT_TRUE(link().settle());

    // The PC time cannot be known exactly, so it is bracketed: the clock written must lie between
    // a reading before the send and one after the link has settled.
    std::int64_t earliest = std::time(nullptr);
    link().bridge.set_clock(std::nullopt);
    ASSERT_TRUE(link().settle());
    std::int64_t latest = std::time(nullptr);
    auto written = state_of(link(), "r42");
    // In summer the local offset of this zone is 7200 seconds. Expecting 3600 with a daylight flag
    // of 0 makes the result the same on whatever date the test runs.
    EXPECT_EQ(written.zone_offset, 3600) << "standard bias only, whatever the season";
    EXPECT_EQ(written.daylight, 0);
    EXPECT_GE(std::int64_t(written.clock), earliest);
    EXPECT_LE(std::int64_t(written.clock), latest);
    {
        std::lock_guard guard(link().model.lock);
        EXPECT_EQ(link().model.clock, std::int64_t(written.clock)) << "the re-read shows what was written";
        EXPECT_EQ(link().model.zone_offset, 3600);
        EXPECT_EQ(link().model.daylight_flag, 0);
    }

    link().bridge.set_clock(1767225600);  // 2026-01-01 00:00:00 UTC
    ASSERT_TRUE(link().settle());
    written = state_of(link(), "r42");
    EXPECT_EQ(written.clock, 1767225600u);
    EXPECT_EQ(written.zone_offset, 3600);
    // One for the first read and one for the re-read after each of the two clock writes; the log
    // is not cleared in between.
    EXPECT_EQ(link().window.types(),
              (std::vector<std::uint32_t>{MSG_DEVICE_STATE, MSG_DEVICE_STATE, MSG_DEVICE_STATE}));
}

TEST_F(RecorderLink, RenamePassMovesRecordingsDatedBeyond2025AsideBeforeTheClockIsSet) {
    ASSERT_EQ(link().add_recorder("r42", 'E', sim::factory_state("R42"), true, false, true), "");
    link().start();
    ASSERT_TRUE(link().settle());
    fs::path folder = *link().bus.card_folder("r42") / sim::kRecordingsFolder;

    link().bridge.set_clock(1767225600);
    // The pass runs on the caller's thread before the clock message is queued.
    const std::set<std::string> beyond = {"HVX_0320260101_0000.avi", "HVX_0420270704_1200.avi", "HVX_0720300101"};
    // Each sample is checked under both names. A moved one must be gone from the old name and
    // present with the underscore, and the others must have stayed without gaining a prefixed
    // twin.
    for (const auto& entry : sim::sample_recordings()) {
        bool moved = beyond.count(entry.name) > 0;
        EXPECT_EQ(fs::exists(folder / entry.name), !moved) << entry.name;
        EXPECT_EQ(fs::exists(folder / ("_" + entry.name)), moved) << entry.name;
    }
    EXPECT_TRUE(fs::is_directory(folder / "_HVX_0720300101")) << "folders are moved too";
    EXPECT_TRUE(link().boxes.empty());
    ASSERT_TRUE(link().settle());
    EXPECT_EQ(state_of(link(), "r42").clock, 1767225600u);
}

// --- Bad input ---------------------------------------------------------------

// Recorders whose answers are odd; each is read once, shown once, and the
// window never sees more than the pages hold.
TEST(RecorderLinkOddAnswers, AreShownWithinWhatThePagesHold) {
    struct odd_case {
        const char* what;
        const char* model;
        std::function<void(sim::RecorderState&)> tweak;
        std::wstring identifier;  // the model type expected
        std::wstring firmware;
        int schedule_kind;        // 0: no schedule model
        std::size_t records;      // device-state records the recorder module sends
    };
    // Kind 3, index 0, remaining bytes zero, then slots 0 to 3 set to code 1. If a recorder of
    // another kind had this chunk applied, slot 0 would no longer be free, which is what the
    // kind-2 check looks for.
    sim::ScheduleChunk kind3_with_slots{3, 0};
    put_group(kind3_with_slots, 0, {1, 1, 1, 1});
    const odd_case cases[] = {
        {"unknown identifier, even with a schedule chunk", "XYZ-9",
         [&](sim::RecorderState& s) { s.chunks[0] = kind3_with_slots; }, L"", L"1.0.0", 0, 1},
        {"identifier filling its whole field, no zero", "ABCDEFGHIJKLMNO", [](sim::RecorderState&) {}, L"", L"1.0.0",
         0, 1},
        {"firmware length byte above the page's room", "R42",
         [](sim::RecorderState& s) {
             // Fifteen characters with a length byte of 200: the expected text is the fifteen
             // characters alone, so the length byte must not be taken at its word.
             s.firmware = "ABCDEFGHIJKLMNO";
             s.firmware_length = 200;
         },
         L"R42", L"ABCDEFGHIJKLMNO", 2, 1},
        {"kind-2 recorder sending a kind-3 chunk", "R42", [&](sim::RecorderState& s) { s.chunks[0] = kind3_with_slots; },
         L"R42", L"1.0.0", 2, 1},
        {"kind-3 recorder answering only chunk 0", "R45",
         [&](sim::RecorderState& s) {
             s.chunks[0] = kind3_with_slots;
             // The recorder now answers for chunk 0 only, yet three records are expected: a chunk
             // that cannot be read still produces its record, so the sequence reaches its end and
             // the window is told.
             s.schedule_chunks = 1;
         },
         L"R45", L"1.0.0", 3, 3},
        {"kind-3 recorder with a chunk of kind 9", "R45", [](sim::RecorderState& s) { s.chunks[1][0] = 9; }, L"R45",
         L"1.0.0", 3, 3},
    };
    for (const auto& c : cases) {
        // Taken anew for each case before its rig exists. The inner scope destroys the rig before
        // the count is compared, and the guard, declared after the rig, is released first.
        SCOPED_TRACE(c.what);
        int baseline = message::live_count();
        {
            link_rig link;
            auto state = sim::factory_state(c.model);
            c.tweak(state);
            ASSERT_EQ(link.add_recorder("odd", 'E', state), "");
            link.start();
            ASSERT_TRUE(link.settle());
            EXPECT_EQ(link.sent_by_recorder_side(MSG_DEVICE_STATE).size(), c.records);
            ASSERT_EQ(link.window.types(), std::vector<std::uint32_t>{MSG_DEVICE_STATE});

            std::lock_guard guard(link.model.lock);
            EXPECT_EQ(link.model.model_type,
                      c.identifier.empty() ? DEFAULT_MODEL_TYPE : model_type_from_identifier(c.identifier));
            EXPECT_EQ(link.model.firmware_version, c.firmware);
            EXPECT_EQ(link.model.schedule ? link.model.schedule->kind : 0, c.schedule_kind);
            if (c.schedule_kind == 3) {
                // Unreadable or unknown chunks leave their slots as they were (free here).
                for (std::size_t s = 4; s < 168; ++s)
                    ASSERT_EQ(link.model.schedule->slots[s], scheduler_slot{}) << "slot " << s;
            }
            if (c.schedule_kind == 2) {
                EXPECT_EQ(link.model.schedule->slots[0], scheduler_slot{}) << "a chunk of another kind is not applied";
            }
        }
        EXPECT_EQ(message::live_count(), baseline);
    }
}

TEST_F(RecorderLink, CardRemovedBetweenMessagesIsReportedAndNothingIsWritten) {
    ASSERT_EQ(link().add_recorder("r45", 'E', sim::factory_state("R45")), "");
    link().start();
    ASSERT_TRUE(link().settle());
    auto before = state_of(link(), "r45");
    link().window.clear();

    ASSERT_EQ(link().bus.remove_card("r45"), "");
    auto block = block_of(before.settings);
    block[9] = 5;
    // Flipping one bit guarantees that the block differs from what the recorder holds. A write
    // that got through would therefore show in the comparison of states.
    block[0] ^= 1;
    link().bridge.send_settings(block);
    ASSERT_TRUE(link().settle());
    auto shown = link().window.seen();
    // The block and chunks 2, 1 and 0. Here each write reports for itself, whereas a refused or
    // busy write is shown once per send.
    ASSERT_EQ(shown.size(), 4u) << "each of the four writes finds the card gone";
    for (const auto& m : shown) {
        EXPECT_EQ(m.type, MSG_RECORDER_NO_CARD);
        EXPECT_EQ(payload_letter(m.data), 'E');
    }
    EXPECT_TRUE(is_reset(link().model));
    // Keeping the drive is what lets the clock write further down reach E again without the
    // recorder being chosen anew.
    EXPECT_EQ(link().bridge.current_drive(), 'E') << "the served drive is kept";
    EXPECT_EQ(state_of(link(), "r45"), before);

    // With the card back, the next write goes through and the model follows.
    ASSERT_EQ(link().bus.insert_card("r45"), "");
    link().window.clear();
    link().bridge.set_clock(1767225600);
    ASSERT_TRUE(link().settle());
    EXPECT_EQ(link().window.types(), std::vector<std::uint32_t>{MSG_DEVICE_STATE});
    std::lock_guard guard(link().model.lock);
    EXPECT_EQ(link().model.model_type, model_type_from_identifier(L"R45"));
    EXPECT_EQ(link().model.clock, 1767225600);
    ASSERT_TRUE(link().model.schedule);
    EXPECT_EQ(link().model.schedule->kind, 3);
}

// A sync with the schedule (four writes) and a clock set of the recorder
// "r45" at E: each reach the window as one write failure of `why`, and the
// recorder's state stays `before`.
void expect_every_write_refused(link_rig& rig, const sim::RecorderState& before, write_failure why) {
    auto block = block_of(before.settings);
    block[9] = 5;  // with the schedule: four writes
    block[0] ^= 1;
    const std::function<void()> sends[] = {
        [&] { rig.bridge.send_settings(block); },
        [&] { rig.bridge.set_clock(1767225600); },
    };
    for (const auto& send : sends) {
        rig.window.clear();
        send();
        ASSERT_TRUE(rig.settle());
        auto shown = rig.window.seen();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].type, MSG_WRITE_FAILED);
        EXPECT_EQ(shown[0].data, write_failure_payload('E', why));
        EXPECT_EQ(state_of(rig, "r45"), before);
    }
}

// A recorder whose device this user may only read: it is found and shown,
// but no write goes out, and the window hears of that once per send instead
// of getting a re-read it would show as saved.
TEST_F(RecorderLink, RecorderThatMayOnlyBeReadIsShownButEveryWriteIsReportedNotSaved) {
    ASSERT_EQ(link().add_recorder("r45", 'E', sim::factory_state("R45")), "");
    // Opened for appending so that the settings already in the file are kept, and done before
    // start() so that the recorder is read-only from the moment it is found.
    std::ofstream(link().bus.plugged_file("r45"), std::ios::app) << "access=read-only\n";
    link().start();
    ASSERT_TRUE(link().settle());
    ASSERT_EQ(link().window.types(), std::vector<std::uint32_t>{MSG_DEVICE_STATE}) << "reading works";
    const auto before = state_of(link(), "r45");

    expect_every_write_refused(link(), before, WRITE_REFUSED);
    // Four from the sync and one from the clock set. The recorder module reports each refused
    // write, while the window saw one message per send, so the merging happens on the bridge's
    // side.
    EXPECT_EQ(link().sent_by_recorder_side(MSG_WRITE_FAILED).size(), 5u) << "every refused write is known";
}

// One recorder, one writer: while another program holds the recorder's
// device lock, a sync or a clock set from the window writes no page (the
// schedule's chunks included) and the window hears why; the lock is only
// taken for a change and its read-back, so once the other program lets go
// the same sync goes through and the window can read again.
TEST_F(RecorderLink, WritesWhileAnotherProgramHoldsTheRecorderAreReportedBusyAndNothingIsWritten) {
    ASSERT_EQ(link().add_recorder("r45", 'E', sim::factory_state("R45")), "");
    link().start();
    ASSERT_TRUE(link().settle());
    const auto before = state_of(link(), "r45");
    // Builds the same lock file name that the link uses for drive E, in the rig's own folder. The
    // test thereby plays the other program, and it holds the lock for as long as `held.lock` is
    // set.
    auto held = platform::lock_file_exclusively(
        (link().folder.path() / ("hvx-device-" + recorder_lock_identity('E') + ".lock")).string());
    ASSERT_EQ(held.result, platform::DeviceLockResult::Locked) << held.detail;

    expect_every_write_refused(link(), before, WRITE_BUSY);

    auto block = block_of(before.settings);
    block[9] = 5;
    block[0] ^= 1;
    // Letting go of the lock is the only thing that changes between the refused sends and the one
    // that follows, so its success is due to that alone.
    held.lock.reset();
    link().window.clear();
    link().bridge.send_settings(block);
    ASSERT_TRUE(link().settle());
    // Byte 0 carries the flipped bit, so this one comparison is enough to tell the new block from
    // the old.
    EXPECT_EQ(state_of(link(), "r45").settings[0], block[0]);
    // The change's lock went with its read-back: another program may take it now.
    auto after = platform::lock_file_exclusively(
        (link().folder.path() / ("hvx-device-" + recorder_lock_identity('E') + ".lock")).string());
    EXPECT_EQ(after.result, platform::DeviceLockResult::Locked);
}

TEST_F(RecorderLink, RecorderUnpluggedMidWriteLeavesNoHalfWrittenStateShown) {
    auto before = sim::factory_state("R45");
    ASSERT_EQ(link().add_recorder("r45", 'E', before), "");
    // Pulled out just as chunk 1 is about to be written: chunk 2 is on the
    // recorder, chunks 1 and 0 are not.
    int chunk_writes = 0;
    // Counts only the plain chunk writes, which arrive as 2 and then 1; chunk 0 has another type
    // and is not counted. The second is thus chunk 1, and the recorder goes just before it is
    // handled. The hook is installed before start() so that no handler runs while it is being
    // assigned.
    link().recorder.before_handle = [&](const message& m) {
        if (m.type == MSG_WRITE_SCHEDULE_CHUNK && ++chunk_writes == 2) {
            ASSERT_EQ(link().bus.unplug("r45"), "");
        }
    };
    link().start();
    ASSERT_TRUE(link().settle());
    {
        std::lock_guard guard(link().model.lock);
        ASSERT_TRUE(link().model.schedule);
        // The whole week is changed, so each of the three chunks would differ from the factory
        // state if it were written.
        apply_range(slot(1), {0, 167, link().model.schedule.get()});
    }
    auto block = block_of(before.settings);
    block[9] = 5;
    link().bridge.send_settings(block);
    ASSERT_TRUE(link().settle());

    auto written = state_of(link(), "r45");
    EXPECT_EQ(block_of(written.settings), block);
    EXPECT_EQ(code_in(written.chunks[2], 0), 1) << "chunk 2 was written";
    EXPECT_EQ(written.chunks[1], before.chunks[1]);
    EXPECT_EQ(written.chunks[0], before.chunks[0]);

    auto types = link().window.types();
    ASSERT_FALSE(types.empty());
    // Only the last entry is fixed. The log still holds the first read, and whether the re-read
    // after the block was shown before the unplug is left open.
    EXPECT_EQ(types.back(), MSG_RECORDER_NO_CARD) << "the last word is the recorder's absence";
    EXPECT_TRUE(is_reset(link().model));

    // Until this check the bridge still counts E as its drive, as it does with a removed card.
    // Only the gone message that follows sets the current drive to 0.
    link().recorder.check_known_drives();
    ASSERT_TRUE(link().settle());
    EXPECT_EQ(link().window.types().back(), MSG_RECORDER_GONE);
    EXPECT_EQ(link().bridge.current_drive(), 0);
    EXPECT_TRUE(is_reset(link().model));
}

}  // namespace
}  // namespace hvx::setup
