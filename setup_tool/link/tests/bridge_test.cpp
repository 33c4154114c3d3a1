/*
 * Drives the bridge between recorder and window by hand, without a worker. Messages handed to
 * handle() must fill the shared model and then reach the window callback, while sends must leave
 * as messages to an attached observer. The two directions share state: a record picks the served
 * drive and creates the schedule that a later send needs, so several tests deliver one first. The
 * last test stands apart and checks, in a temporary folder, how recordings with a future year are
 * renamed.
 */
#include "setup_tool/link/app_module_bridge.h"
#include "setup_tool/link/device_state_record.h"
#include "setup_tool/link/recordings_rename.h"
#include "setup_tool/scheduler/scheduler_chunk.h"
#include "test_support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace hvx::setup {
namespace {

namespace fs = std::filesystem;

// Records what the bridge sends, synchronously.
class capture : public observer {
public:
    capture() : observer(nullptr, nullptr) {}
    void enqueue(message* m) override {
        // Type and payload are copied out first, because a release() that returns true leaves the
        // deletion to this observer and m is gone afterwards.
        sent.push_back({m->type, m->data});
        if (m->release())
            delete m;
    }
    std::vector<std::pair<std::uint32_t, payload>> sent;
};

class Bridge : public ::testing::Test {
protected:
    Bridge()
        : platform_(platform::make_virtual_platform(devices.path().string())),
          bridge(*platform_, model, [this](std::uint32_t t, const payload& p) { to_window.push_back({t, p}); },
                 [this](int box) { boxes.push_back(box); }) {
        // out is attached here because it is declared after the bridge. The destructor detaches it
        // while both still exist, since members die in reverse order and out would go first.
        bridge.attach(&out);
    }
    ~Bridge() override { bridge.detach(&out); }

    void deliver(std::uint32_t type, payload data) {
        message m(1, nullptr, type, std::move(data));
        bridge.handle(m);
    }
    // Builds a record the bridge accepts. The identifier goes to info + 1 and may have at most 15
    // characters, because info + 16 holds the firmware length and the text starts at info + 17.
    // With the default chunk kind 0 no further chunks are asked for.
    static payload record_for(char letter, const char* model_id, int chunk_kind = 0, int chunk_index = 0) {
        payload rec = make_record(letter);
        std::string id = model_id;
        std::copy(id.begin(), id.end(), rec.begin() + record::info + 1);
        rec[record::info + 16] = 5;
        std::string fw = "1.2.3";
        std::copy(fw.begin(), fw.end(), rec.begin() + record::info + 17);
        put_i64(rec, record::clock, 1700000000);
        put_i32(rec, record::zone, 3600);
        rec[record::settings + 9] = 5;
        rec[record::chunk_kind] = std::uint8_t(chunk_kind);
        rec[record::chunk_index] = std::uint8_t(chunk_index);
        return rec;
    }

    testing::temp_folder devices;
    std::unique_ptr<platform::Platform> platform_;
    recorder_data_model model;
    std::vector<std::pair<std::uint32_t, payload>> to_window;
    std::vector<int> boxes;
    app_module_bridge bridge;
    capture out;
};

TEST_F(Bridge, ConvertsARecordAndTakesItsDriveAsCurrent) {
    deliver(MSG_DEVICE_STATE, record_for('E', "HVX21"));
    EXPECT_EQ(bridge.current_drive(), 'E');
    EXPECT_EQ(model.model_type, 2);
    EXPECT_EQ(model.firmware_version, L"1.2.3");
    EXPECT_EQ(model.clock, 1700000000);
    EXPECT_EQ(model.zone_offset, 3600);
    EXPECT_EQ(model.settings_block[9], 5);
    EXPECT_FALSE(model.schedule) << "HVX21 keeps no schedule";
    ASSERT_EQ(to_window.size(), 1u);

    deliver(MSG_DEVICE_STATE, record_for('F', "R45"));
    EXPECT_EQ(model.model_type, 2) << "a record for another drive changes nothing";
    EXPECT_EQ(to_window.size(), 1u);
}

// The page has room for 15 characters, info + 17 to info + 31. The length byte claims 200, and the
// Y just behind the page would show up in the text if even one byte too many were read.
TEST_F(Bridge, FirmwareLengthAboveTheRoomOfThePageIsClamped) {
    payload rec = record_for('E', "R42");
    rec[record::info + 16] = 200;
    std::fill_n(rec.begin() + record::info + 17, 15, 'x');
    rec[record::info + 32] = 'Y';  // first byte after the info page
    deliver(MSG_DEVICE_STATE, rec);
    EXPECT_EQ(model.firmware_version, std::wstring(15, L'x'));
}

// The length byte is only an upper limit: 12 is claimed, but the text ends after five characters
// at the first zero.
TEST_F(Bridge, FirmwareTextEndsAtThePagesZeroPadding) {
    payload rec = record_for('E', "R42");  // "1.2.3", length byte 5
    rec[record::info + 16] = 12;
    deliver(MSG_DEVICE_STATE, rec);
    EXPECT_EQ(model.firmware_version, L"1.2.3");
}

TEST_F(Bridge, KindThreeRecorderAsksForTwoMoreChunksBeforeTheWindowHearsOfIt) {
    // Chunk 0 of an empty kind-3 schedule, as a recorder sends it.
    scheduler_model week(3);
    payload rec = record_for('E', "R45");
    // record_for leaves the chunk kind at 0, which would end the loop; filling the block from a
    // kind-3 week is what makes the bridge ask for chunk 1.
    ASSERT_EQ(build_chunk(week, 0, week_clock{}, chunk_bytes(&rec[record::chunk], 48)), chunk_status::ok);
    deliver(MSG_DEVICE_STATE, rec);
    ASSERT_EQ(out.sent.size(), 1u);
    EXPECT_EQ(out.sent[0].first, MSG_READ_NEXT_SCHEDULE_CHUNK);
    EXPECT_EQ(out.sent[0].second[record::chunk_index], 1);
    EXPECT_TRUE(to_window.empty());

    for (int index : {1, 2}) {
        // Each reply is the bridge's own last request with the chunk filled in. It is copied
        // because deliver() may append to out.sent and invalidate a reference into it.
        payload next = out.sent.back().second;
        ASSERT_EQ(build_chunk(week, index, week_clock{}, chunk_bytes(&next[record::chunk], 48)), chunk_status::ok);
        deliver(MSG_DEVICE_STATE, next);
    }
    EXPECT_EQ(out.sent.size(), 2u) << "chunk 2 is the last";
    EXPECT_EQ(to_window.size(), 1u);
    ASSERT_TRUE(model.schedule);
    EXPECT_EQ(model.schedule->kind, 3);
}

// The chunk names no kind, so the kind 3 of the new schedule comes from the model, R45. The window
// is told at once, as nothing more is awaited.
TEST_F(Bridge, ChunkOfKindZeroCreatesAnEmptyScheduleAndStopsTheLoop) {
    deliver(MSG_DEVICE_STATE, record_for('E', "R45", 0));
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(to_window.size(), 1u);
    ASSERT_TRUE(model.schedule);
    EXPECT_EQ(model.schedule->kind, 3);
}

// A kind-3 schedule has three chunks, so one send makes four messages. Chunk 0 goes last and under
// its own type, so that the read it asks for follows the other writes. The record delivered first
// supplies the drive letter and the schedule.
TEST_F(Bridge, SendOrderIsSettingsThenChunksDownToZero) {
    deliver(MSG_DEVICE_STATE, record_for('E', "R45", 0));
    out.sent.clear();
    std::array<std::uint8_t, 48> block;
    block.fill(0xFF);
    block[9] = 5;
    bridge.send_settings(block);
    ASSERT_EQ(out.sent.size(), 4u);
    EXPECT_EQ(out.sent[0].first, MSG_WRITE_SETTINGS_BLOCK);
    EXPECT_EQ(out.sent[0].second[record::settings + 9], 5);
    EXPECT_EQ(out.sent[1].first, MSG_WRITE_SCHEDULE_CHUNK);
    EXPECT_EQ(out.sent[1].second[record::chunk_index], 2);
    EXPECT_EQ(out.sent[2].first, MSG_WRITE_SCHEDULE_CHUNK);
    EXPECT_EQ(out.sent[2].second[record::chunk_index], 1);
    EXPECT_EQ(out.sent[3].first, MSG_WRITE_SCHEDULE_CHUNK_THEN_READ);
    EXPECT_EQ(out.sent[3].second[record::chunk_index], 0);
    for (const auto& [type, rec] : out.sent)
        EXPECT_EQ(rec[record::letter], 'E');

    out.sent.clear();
    block[9] = 4;
    bridge.send_settings(block);
    EXPECT_EQ(out.sent.size(), 1u) << "only byte 9 = 5 sends the schedule";
}

TEST_F(Bridge, AllFFBlockIsNeverSent) {
    std::array<std::uint8_t, 48> block;
    block.fill(0xFF);
    bridge.send_settings(block);
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(boxes, std::vector<int>{BOX_CHOOSE_PROFILE});
}

// R42 is type 1, unlike the reset value 2, so a reset by a message for F would be seen. The
// message for E clears the model, drops the schedule and sets the served drive back to 0.
TEST_F(Bridge, GoneAndNoCardResetTheModelOnlyForTheServedDrive) {
    deliver(MSG_DEVICE_STATE, record_for('E', "R42", 0));
    deliver(MSG_RECORDER_GONE, letter_payload('F'));
    EXPECT_EQ(model.model_type, 1);
    deliver(MSG_RECORDER_NO_CARD, letter_payload('F'));
    EXPECT_EQ(model.model_type, 1);
    deliver(MSG_RECORDER_GONE, letter_payload('E'));
    EXPECT_EQ(model.model_type, 2);
    EXPECT_FALSE(model.schedule);
    EXPECT_EQ(model.settings_block[0], 0xFF);
    EXPECT_EQ(bridge.current_drive(), 0);
    EXPECT_EQ(to_window.back().first, MSG_RECORDER_GONE);
}

// A send whose write did not reach the recorder is reported to the window
// once, and the re-read that follows is not taken for the send's result: the
// window keeps the user's values as not synced and the model keeps the
// user's schedule. The next send, or the recorder's absence, starts afresh.
TEST_F(Bridge, FailedWriteIsPassedOnceAndItsRereadIsNotTakenUntilTheNextSend) {
    deliver(MSG_DEVICE_STATE, record_for('E', "R42", 0));
    std::array<std::uint8_t, 48> block;
    // All zeros is a sendable block, and its byte 9 is not 5, so each send here is the settings
    // block alone.
    block.fill(0);
    to_window.clear();
    deliver(MSG_WRITE_FAILED, letter_payload('E'));            // no reason: not a report
    deliver(MSG_WRITE_FAILED, payload{std::uint8_t('E'), 9});  // unknown reason
    EXPECT_TRUE(to_window.empty());
    for (write_failure why : {WRITE_REFUSED, WRITE_NOT_TAKEN}) {
        SCOPED_TRACE(int(why));
        to_window.clear();
        // This send clears the failed state left by the previous round; without it the second
        // reason would be swallowed as a repeat.
        bridge.send_settings(block);
        deliver(MSG_WRITE_FAILED, write_failure_payload('F', why));  // another drive: not ours
        EXPECT_TRUE(to_window.empty());
        deliver(MSG_WRITE_FAILED, write_failure_payload('E', why));
        deliver(MSG_WRITE_FAILED, write_failure_payload('E', WRITE_NOT_TAKEN));  // a later write of the same send
        // R45 is type 5, so the model staying at R42's type 1 proves this record was held back.
        deliver(MSG_DEVICE_STATE, record_for('E', "R45", 0));                     // the re-read
        ASSERT_EQ(to_window.size(), 1u);
        EXPECT_EQ(to_window[0].first, MSG_WRITE_FAILED);
        EXPECT_EQ(to_window[0].second, write_failure_payload('E', why));
        EXPECT_EQ(model.model_type, 1) << "the re-read was not converted";
    }

    bridge.send_settings(block);
    deliver(MSG_DEVICE_STATE, record_for('E', "R42", 0));
    EXPECT_EQ(to_window.back().first, MSG_DEVICE_STATE) << "a send that went through is shown";

    bridge.set_clock(1767225600);
    deliver(MSG_WRITE_FAILED, write_failure_payload('E', WRITE_NOT_TAKEN));
    deliver(MSG_RECORDER_NO_CARD, letter_payload('E'));
    deliver(MSG_DEVICE_STATE, record_for('E', "R45", 0));
    EXPECT_EQ(to_window.back().first, MSG_DEVICE_STATE) << "a missing card ends the failed send";
    EXPECT_EQ(model.model_type, 5);
}

TEST(RenamePass, YearFieldAndRenames) {
    // Characters 6 to 9 are read: HVX_0120270101.avi gives 2027. In the last name they are a blank
    // and 203, so the result is 203 and not 2030. Names of six characters or fewer give 0.
    const std::pair<const char*, int> years[] = {
        {"HVX_0120270101.avi", 2027}, {"HVX_01202512.avi", 2025}, {"HVX_01abcd", 0}, {"HVX_01", 0}, {"HVX_0", 0},
        {"HVX_01 2030", 203},
    };
    for (auto [name, year] : years)
        EXPECT_EQ(year_field_of(name), year) << name;

    testing::temp_folder dir;
    auto touch = [&](const std::string& name) { std::ofstream(dir.path() / name) << "x"; };
    touch("HVX_012027.avi");   // renamed once
    touch("HVX_012025.avi");   // left alone
    touch("HVX_01abcd.avi");   // left alone
    touch("HVX_032030.avi");
    touch("_HVX_032030.avi");  // first try taken: two underscores
    fs::create_directory(dir.path() / "HVX_042031");
    fs::create_directory(dir.path() / "_HVX_042031");  // a folder blocks without being overwritten
    // The one failure is the folder HVX_042031: its first target exists and is no regular file, so
    // no second underscore is tried. Names that already start with an underscore do not match HVX_
    // and are left alone.
    EXPECT_EQ(rename_future_recordings(dir.path()), 1);
    EXPECT_TRUE(fs::exists(dir.path() / "_HVX_012027.avi"));
    EXPECT_TRUE(fs::exists(dir.path() / "HVX_012025.avi"));
    EXPECT_TRUE(fs::exists(dir.path() / "HVX_01abcd.avi"));
    EXPECT_TRUE(fs::exists(dir.path() / "__HVX_032030.avi"));
    EXPECT_TRUE(fs::exists(dir.path() / "_HVX_032030.avi"));
    EXPECT_TRUE(fs::exists(dir.path() / "HVX_042031"));
    EXPECT_EQ(rename_future_recordings(dir.path() / "missing"), 0);
}

}  // namespace
}  // namespace hvx::setup
