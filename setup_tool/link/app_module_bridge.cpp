/*
 * Connects the window to the module that talks to the recorder. Device-state records arrive
 * through handle, update the shared model under its lock, and either ask for the next schedule
 * chunk or, when none is left to fetch, go on to the window. The first record's letter becomes the
 * current drive, and other drives' records are dropped until that one is gone. Sends clear the
 * write-failed flag, then queue records that the other module turns into page writes and a
 * re-read.
 */
#include "setup_tool/link/app_module_bridge.h"

#include "setup_tool/link/device_state_record.h"
#include "setup_tool/link/model_registry.h"
#include "setup_tool/link/recordings_rename.h"
#include "setup_tool/scheduler/scheduler_chunk.h"

#include <algorithm>

namespace hvx::setup {

namespace {
// The info page keeps up to 15 firmware characters; a larger length byte is
// clamped so the text never runs past the page.
constexpr std::size_t kFirmwareMax = 15;
}  // namespace

app_module_bridge::app_module_bridge(platform::Platform& platform, recorder_data_model& model,
                                     reaction_function reaction, message_box_function show_box)
    : platform_(platform), model_(model), reaction_(std::move(reaction)), show_box_(std::move(show_box)) {}

// Must run here: the base destructor starts only after this class's members are destroyed, and
// handle uses them.
app_module_bridge::~app_module_bridge() { shut_down(); }

void app_module_bridge::handle(const message& m) {
    switch (m.type) {
    case MSG_RECORDER_GONE: {
        char letter = payload_letter(m.data);
        // The zero test matters: without it an empty letter would match the 0 that means no
        // current drive.
        if (letter && letter == current_drive_) {
            current_drive_ = 0;
            write_failed_ = false;
            reset_model();
            pass_to_main_window(m.type, m.data);
        }
        break;
    }
    case MSG_RECORDER_NO_CARD: {
        char letter = payload_letter(m.data);
        // While no drive is current, a missing card is reported whatever its letter.
        if (current_drive_ && letter != current_drive_)
            break;
        write_failed_ = false;
        reset_model();  // the current drive is kept
        pass_to_main_window(m.type, m.data);
        break;
    }
    case MSG_DEVICE_STATE:
        if (is_record(m.data)) {
            char letter = char(m.data[record::letter]);
            // Adopts the letter only if no drive is current: with E current, a record from F
            // leaves E in place and fails the next test.
            char expected = 0;
            current_drive_.compare_exchange_strong(expected, letter);
            if (letter == current_drive_ && !write_failed_)
                on_device_state(m.data);
        }
        break;
    case MSG_WRITE_FAILED:
        if (auto report = write_failure_of(m.data); report && report->letter == current_drive_)
            on_write_failed(m.data);
        break;
    default:
        break;
    }
}

void app_module_bridge::reset_model() {
    std::lock_guard guard(model_.lock);
    model_.reset();
}

void app_module_bridge::on_device_state(const payload& rec) {
    payload next = rec;
    bool more = false;
    {
        std::lock_guard guard(model_.lock);
        // Info page layout: 15 identifier bytes at 1, the length byte at 16, text from 17. That
        // leaves 32 - 17 = 15 bytes of text, which is kFirmwareMax.
        model_.model_type = model_type_from_identifier(identifier_from_info_bytes(&rec[record::info + 1], 15));
        std::size_t length = std::min<std::size_t>(rec[record::info + 16], kFirmwareMax);
        // A length byte beyond the text would otherwise carry the page's zero padding along.
        auto first = rec.begin() + record::info + 17;
        model_.firmware_version.assign(first, std::find(first, first + length, 0));
        model_.zone_offset = get_i32(rec, record::zone);
        model_.daylight_flag = get_i32(rec, record::daylight);
        model_.clock = get_i64(rec, record::clock);
        std::copy_n(rec.begin() + record::settings, settings_block_size, model_.settings_block.begin());

        // The kind is the chunk's first byte, so a chunk zeroed after a failed read is skipped
        // here.
        if (rec[record::chunk_kind] >= 2)
            read_chunk(model_.schedule, std::span(rec).subspan(record::chunk, chunk_page_size));
        // Setting the index to the count ends the chunk loop. With three chunks, indexes 0 and 1
        // normally lead to another read and 2 does not; a settled schedule gets 3, and 4 < 3
        // fails.
        if (settle_schedule_for_model_type(model_.schedule, model_.model_type))
            next[record::chunk_index] = std::uint8_t(chunk_count(model_.schedule->kind));
        more = model_.schedule && next[record::chunk_index] + 1 < chunk_count(model_.schedule->kind);
    }
    if (more) {
        next[record::chunk_index] += 1;
        notify(MSG_READ_NEXT_SCHEDULE_CHUNK, std::move(next));
    } else {
        pass_to_main_window(MSG_DEVICE_STATE, rec);
    }
}

void app_module_bridge::on_write_failed(const payload& data) {
    if (!write_failed_.exchange(true))
        pass_to_main_window(MSG_WRITE_FAILED, data);
}

void app_module_bridge::set_clock(std::optional<std::int64_t> time) {
    write_failed_ = false;
    rename_pass();
    payload rec = make_record(current_drive_);
    // Zero stands for no time given; on_set_clock replaces it with the PC's time when it writes.
    put_i64(rec, record::clock, time.value_or(0));
    notify(MSG_SET_CLOCK, std::move(rec));
}

void app_module_bridge::send_settings(const std::array<std::uint8_t, 48>& block) {
    if (std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0xFF; })) {
        show_box_(BOX_CHOOSE_PROFILE);
        return;
    }
    write_failed_ = false;
    // Read once, so every record of this send carries the same letter even if the worker changes
    // the current drive meanwhile.
    char drive = current_drive_;
    // The chunks are built before anything is queued: the settings write asks
    // for a re-read, and converting it would replace the edited schedule with
    // the one still on the recorder before the chunks were taken from it.
    std::vector<payload> chunks;
    if (block[9] == 5) {
        std::lock_guard guard(model_.lock);
        if (model_.schedule) {
            week_clock clock = week_clock_at(platform_.now(), platform_.time_zone_bias_minutes());
            // Chunks go highest first; chunk 0 last, asking for the final re-read.
            for (int n = chunk_count(model_.schedule->kind) - 1; n >= 0; --n) {
                payload chunk = make_record(drive);
                if (build_chunk(*model_.schedule, n, clock, chunk_bytes(&chunk[record::chunk], chunk_page_size)) !=
                    chunk_status::ok) {
                    chunks.clear();  // nothing half-sent: chunks are only queued once all were built
                    break;
                }
                chunks.push_back(std::move(chunk));
            }
        }
    }

    // The settings block goes out even when no chunks were built, and its write brings its own
    // re-read.
    payload rec = make_record(drive);
    std::copy(block.begin(), block.end(), rec.begin() + record::settings);
    notify(MSG_WRITE_SETTINGS_BLOCK, std::move(rec));
    // For three chunks, entries 0 and 1 (chunks 2 and 1) are plain writes, and entry 2 (chunk 0)
    // also asks for the re-read.
    for (std::size_t i = 0; i < chunks.size(); ++i)
        notify(i + 1 == chunks.size() ? MSG_WRITE_SCHEDULE_CHUNK_THEN_READ : MSG_WRITE_SCHEDULE_CHUNK,
               std::move(chunks[i]));
}

void app_module_bridge::rename_pass() {
    // Cleared before the early returns, so a pass without a drive leaves an empty list, not the
    // previous one.
    last_renames_.clear();
    char drive = current_drive_;
    if (!drive)
        return;
    auto root = platform_.drives().root_folder(drive);
    if (!root)
        return;
    int failures = rename_future_recordings(*root / "HVX", &last_renames_);
    for (int i = 0; i < failures; ++i)
        show_box_(BOX_RENAME_FAILED);
}

}  // namespace hvx::setup
