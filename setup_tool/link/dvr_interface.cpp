/*
 * Finds recorder drives and carries out page reads and writes as messages reach handle. An arrived
 * drive is identified, registered and, if it is the one to serve, chosen, which leads to a full
 * read sent out as a device-state record. Writes check the card, take the device lock and report
 * failures as messages; the full read that follows a change gives the lock back. The lock and
 * refusal state therefore spans several messages and is cleared by end_of_change.
 */
#include "setup_tool/link/dvr_interface.h"

#include "setup_tool/link/device_state_record.h"
#include "setup_tool/link/recorder_pages.h"
#include "setup_tool/link/recorder_request.h"

#include <chrono>

#include <algorithm>
#include <array>
#include <filesystem>

namespace hvx::setup {

namespace {
constexpr const char* kMarkerFiles[] = {"info.dat", "schedule.dat", "settings.dat", "time.dat"};
}

dvr_interface::dvr_interface(platform::Platform& platform) : platform_(platform), drives_(platform.drives()) {}

dvr_interface::~dvr_interface() { shut_down(); }

void dvr_interface::scan() {
    for (char letter = 'D'; letter <= 'Z'; ++letter)
        if (!registry_.contains(letter))
            notify(MSG_DRIVE_ARRIVED, letter_payload(letter));
}

void dvr_interface::check_known_drives() {
    for (char letter : registry_.letters())
        notify(MSG_DRIVE_MAY_HAVE_LEFT, letter_payload(letter));
}

// The drive type is tested first, so volumes that are not removable are never opened or sent an
// inquiry.
bool dvr_interface::is_recorder(char letter) {
    if (drives_.drive_type(letter) != platform::DriveType::Removable)
        return false;
    auto volume = drives_.open_volume(letter);
    if (!volume)
        return false;
    auto data = query_inquiry(*volume);
    return data && is_recorder_identity(*data);
}

// A volume that opens but reports no geometry counts as having no card.
bool dvr_interface::has_card(char letter) {
    auto volume = drives_.open_volume(letter);
    return volume && volume->geometry().has_value();
}

bool dvr_interface::all_marker_files_present(char letter) {
    auto root = drives_.root_folder(letter);
    if (!root)
        return false;
    // With an error code the check returns false on a file system error instead of throwing, so an
    // unreadable file counts as missing.
    std::error_code ec;
    for (const char* name : kMarkerFiles)
        if (!std::filesystem::is_regular_file(*root / name, ec))
            return false;
    return true;
}

void dvr_interface::handle(const message& m) {
    char letter = payload_letter(m.data);
    switch (m.type) {
    case MSG_DRIVE_ARRIVED:
        if (letter)
            on_drive_arrived(letter);
        break;
    case MSG_DRIVE_MAY_HAVE_LEFT:
        if (letter)
            on_drive_may_have_left(letter);
        break;
    case MSG_RECORDER_CHOSEN:
        if (letter)
            on_recorder_chosen(letter);
        break;
    case MSG_READ_ALL_PAGES:
        if (letter)
            on_read_all_pages(letter);
        break;
    case MSG_READ_NEXT_SCHEDULE_CHUNK:
        if (is_record(m.data))
            on_read_next_chunk(m.data);
        break;
    case MSG_SET_CLOCK:
        if (is_record(m.data))
            on_set_clock(m.data);
        break;
    case MSG_WRITE_SETTINGS_BLOCK:
        if (is_record(m.data))
            on_write_page(m.data, PAGE_SETTINGS, record::settings, settings_block_size, true);
        break;
    case MSG_WRITE_SCHEDULE_CHUNK_THEN_READ:
        if (is_record(m.data))
            on_write_page(m.data, PAGE_SCHEDULE, record::chunk, chunk_page_size, true);
        break;
    case MSG_WRITE_SCHEDULE_CHUNK:
        if (is_record(m.data))
            on_write_page(m.data, PAGE_SCHEDULE, record::chunk, chunk_page_size, false);
        break;
    default:
        break;
    }
}

void dvr_interface::on_drive_arrived(char letter) {
    // Repeated arrival messages are harmless: a registered letter is left alone, so its state is
    // not worked out again.
    if (registry_.contains(letter) || !is_recorder(letter))
        return;
    int state = all_marker_files_present(letter) ? FILES_ALL_PRESENT : FILES_MISSING;
    // Registered before counting, so a count of 1 means this drive itself. If a second drive
    // without marker files arrives, the count is 2 and it is not chosen.
    registry_.add(letter, state);
    // Only the one recorder without marker files is served.
    if (registry_.state_of(letter) == FILES_MISSING && registry_.count_with_state(FILES_MISSING) == 1)
        notify(MSG_RECORDER_CHOSEN, letter_payload(letter));
}

void dvr_interface::on_drive_may_have_left(char letter) {
    if (!registry_.contains(letter) || is_recorder(letter))
        return;
    // A drive that has left gets no read-back to end its change, so its lock or refusal is dropped
    // here.
    if (write_lock_letter_ == letter || refused_letter_ == letter)
        end_of_change();
    // Drives with all marker files leave silently, since they were never chosen.
    if (registry_.remove(letter) == FILES_MISSING)
        notify(MSG_RECORDER_GONE, letter_payload(letter));
}

void dvr_interface::on_recorder_chosen(char letter) {
    if (!card_or_report(letter))
        return;
    notify(MSG_RECORDER_WITH_CARD, letter_payload(letter));
    notify(MSG_READ_ALL_PAGES, letter_payload(letter));
}

namespace {

// Each page access opens its own volume; a failed read leaves the bytes zero
// and marks the record.
void read_into(platform::DriveView& drives, char letter, std::uint8_t page, std::uint8_t subpage, payload& rec,
               std::size_t offset, std::size_t size) {
    auto volume = drives.open_volume(letter);
    if (!volume || !read_recorder_page(*volume, page, subpage, std::span(rec).subspan(offset, size)))
        rec[record::read_failed] = 1;
}

// The clock page's three little-endian fields spread over the record.
void read_clock_into(platform::DriveView& drives, char letter, payload& rec) {
    std::array<std::uint8_t, clock_page_size> page{};
    auto volume = drives.open_volume(letter);
    if (!volume || !read_recorder_page(*volume, PAGE_CLOCK, 0, page)) {
        rec[record::read_failed] = 1;
        return;
    }
    payload view(page.begin(), page.end());
    // Widened through an unsigned type so that times past 2^31 - 1 stay positive: bytes 00 00 00
    // 80 give 2147483648, not a negative number.
    put_i64(rec, record::clock, std::int64_t(std::uint32_t(get_i32(view, 0))));
    put_i32(rec, record::zone, get_i32(view, 4));
    put_i32(rec, record::daylight, get_i32(view, 8));
}

}  // namespace

bool dvr_interface::card_or_report(char letter) {
    if (has_card(letter))
        return true;
    notify(MSG_RECORDER_NO_CARD, letter_payload(letter));
    return false;
}

void dvr_interface::on_read_all_pages(char letter) {
    // The destructor ends the change on every way out, including the return for a missing card,
    // and only after the pages have been read.
    struct change_end {
        dvr_interface& self;
        ~change_end() { self.end_of_change(); }
    } end{*this};
    if (!card_or_report(letter))
        return;
    payload rec = make_record(letter);
    read_into(drives_, letter, PAGE_INFO, 0, rec, record::info, info_page_size);
    read_clock_into(drives_, letter, rec);
    read_into(drives_, letter, PAGE_SETTINGS, 0, rec, record::settings, settings_block_size);
    read_into(drives_, letter, PAGE_SCHEDULE, 0, rec, record::chunk, chunk_page_size);
    notify(MSG_DEVICE_STATE, std::move(rec));
}

void dvr_interface::on_read_next_chunk(const payload& request) {
    char letter = char(request[record::letter]);
    if (!card_or_report(letter))
        return;
    // Starting from the request keeps the info page, the settings and an earlier read_failed mark,
    // so the last record of the series holds them all.
    payload rec = request;
    std::uint8_t index = request[record::chunk_index];
    read_clock_into(drives_, letter, rec);
    // A chunk that cannot be read must not pass for the previous one.
    std::fill_n(rec.begin() + record::chunk, chunk_page_size, 0);
    read_into(drives_, letter, PAGE_SCHEDULE, index, rec, record::chunk, chunk_page_size);
    // The index byte lies inside the chunk area, so the clearing and the read have overwritten it.
    // It is put back because the bridge counts on from it.
    rec[record::chunk_index] = index;
    notify(MSG_DEVICE_STATE, std::move(rec));
}

void dvr_interface::on_set_clock(const payload& request) {
    char letter = char(request[record::letter]);
    if (!card_or_report(letter))
        return;
    std::int64_t clock = get_i64(request, record::clock);
    if (clock == 0)
        clock = std::chrono::duration_cast<std::chrono::seconds>(platform_.now().time_since_epoch()).count();
    payload page(clock_page_size, 0);
    put_i32(page, 0, std::int32_t(std::uint32_t(clock)));
    // The bias is in minutes to add to local time to reach UTC, the page wants seconds ahead of
    // UTC: a bias of -60 becomes 3600.
    put_i32(page, 4, -60 * platform_.time_zone_bias_minutes());
    put_i32(page, 8, 0);
    write_page_or_report(letter, PAGE_CLOCK, page);
    // Queued even after a failed write; besides refreshing the data, this read is what ends the
    // change.
    notify(MSG_READ_ALL_PAGES, letter_payload(letter));
}

void dvr_interface::on_write_page(const payload& request, std::uint8_t page, std::size_t offset, std::size_t size,
                                  bool reread) {
    char letter = char(request[record::letter]);
    if (!card_or_report(letter))
        return;
    write_page_or_report(letter, page, std::span(request).subspan(offset, size));
    if (reread)
        notify(MSG_READ_ALL_PAGES, letter_payload(letter));
}

std::string recorder_lock_identity(char letter) { return std::string("recorder-drive-") + letter; }

// May be called from any thread, hence the mutex. A later call replaces the earlier lock, and
// end_of_change leaves this one alone.
void dvr_interface::keep_write_lock(char letter, std::unique_ptr<platform::DeviceLock> lock) {
    std::lock_guard guard(kept_lock_mutex_);
    kept_lock_ = std::move(lock);
    kept_lock_letter_ = letter;
}

// Tries in order the lock handed over, an earlier refusal, the lock this change already holds, and
// only then a new one. A refusal is remembered and reported again for each later page, so a lock
// that becomes free midway does not let the rest of the change through.
bool dvr_interface::lock_for_write(char letter) {
    {
        std::lock_guard guard(kept_lock_mutex_);
        if (kept_lock_ && kept_lock_letter_ == letter)
            return true;
    }
    if (refused_letter_ == letter) {
        notify(MSG_WRITE_FAILED, write_failure_payload(letter, refused_why_));
        return false;
    }
    if (write_lock_ && write_lock_letter_ == letter)
        return true;
    // The lock for another letter is released before a new one is tried, so at most one lock taken
    // here is held.
    write_lock_.reset();
    const std::string identity = recorder_lock_identity(letter);
    platform::DeviceLockAttempt attempt = platform::try_lock_device_in(lock_folder_.string(), identity);
    if (attempt.result != platform::DeviceLockResult::Locked) {
        refused_letter_ = letter;
        refused_why_ = attempt.result == platform::DeviceLockResult::Busy ? WRITE_BUSY : WRITE_LOCK_FAILED;
        notify(MSG_WRITE_FAILED, write_failure_payload(letter, refused_why_));
        return false;
    }
    write_lock_ = std::move(attempt.lock);
    write_lock_letter_ = letter;
    return true;
}

void dvr_interface::end_of_change() {
    write_lock_.reset();
    write_lock_letter_ = 0;
    refused_letter_ = 0;
}

void dvr_interface::write_page_or_report(char letter, std::uint8_t page, std::span<const std::uint8_t> bytes) {
    if (!lock_for_write(letter))
        return;
    auto volume = drives_.open_volume(letter);
    // A volume that refuses writes is told apart from one that cannot be opened or does not take
    // the page, as the two are reported with different reasons.
    if (volume && volume->write_refusal() != 0) {
        notify(MSG_WRITE_FAILED, write_failure_payload(letter, WRITE_REFUSED));
        return;
    }
    if (!volume || !write_recorder_page(*volume, page, bytes))
        notify(MSG_WRITE_FAILED, write_failure_payload(letter, WRITE_NOT_TAKEN));
}

}  // namespace hvx::setup
