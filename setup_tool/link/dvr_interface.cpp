#include "setup_tool/link/dvr_interface.h"

#include "setup_tool/link/recorder_request.h"

#include <filesystem>

namespace hvx::setup {

namespace {
constexpr const char* kMarkerFiles[] = {"info.dat", "schedule.dat", "settings.dat", "time.dat"};
}

dvr_interface::dvr_interface(platform::DriveView& drives) : drives_(drives) {}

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

bool dvr_interface::is_recorder(char letter) {
    if (drives_.drive_type(letter) != platform::DriveType::Removable)
        return false;
    auto volume = drives_.open_volume(letter);
    if (!volume)
        return false;
    auto data = query_inquiry(*volume);
    return data && is_recorder_identity(*data);
}

bool dvr_interface::has_card(char letter) {
    auto volume = drives_.open_volume(letter);
    return volume && volume->geometry().has_value();
}

bool dvr_interface::all_marker_files_present(char letter) {
    auto root = drives_.root_folder(letter);
    if (!root)
        return false;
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
    default:
        break;
    }
}

void dvr_interface::on_drive_arrived(char letter) {
    if (registry_.contains(letter) || !is_recorder(letter))
        return;
    int state = all_marker_files_present(letter) ? FILES_ALL_PRESENT : FILES_MISSING;
    registry_.add(letter, state);
    // Only the one recorder without marker files is served.
    if (registry_.state_of(letter) == FILES_MISSING && registry_.count_with_state(FILES_MISSING) == 1)
        notify(MSG_RECORDER_CHOSEN, letter_payload(letter));
}

void dvr_interface::on_drive_may_have_left(char letter) {
    if (!registry_.contains(letter) || is_recorder(letter))
        return;
    if (registry_.remove(letter) == FILES_MISSING)
        notify(MSG_RECORDER_GONE, letter_payload(letter));
}

void dvr_interface::on_recorder_chosen(char letter) {
    if (!has_card(letter)) {
        notify(MSG_RECORDER_NO_CARD, letter_payload(letter));
        return;
    }
    notify(MSG_RECORDER_WITH_CARD, letter_payload(letter));
    notify(MSG_READ_ALL_PAGES, letter_payload(letter));
}

}  // namespace hvx::setup
