#include "setup_tool/app/message_box_set.h"

#include <wx/translation.h>

namespace hvx::setup {

namespace {

const std::array<message_box_text, kMessageBoxCount> kTexts{{
    {wxTRANSLATE("Warning!!"),
     wxTRANSLATE("SD card is not present in DVR.\nPlease safely eject the DVR,\ninsert a SD card and then re-connect."),
     wxOK | wxICON_EXCLAMATION},
    {wxTRANSLATE("Information"),
     wxTRANSLATE("The option is saved.\nPlease restart the application\nfor changes take effect."),
     wxOK | wxICON_INFORMATION},
    {wxTRANSLATE("Warning!!"), wxTRANSLATE("The custom date cannot be set before year 2010\nand beyond year 2026."),
     wxOK | wxICON_EXCLAMATION},
    {wxTRANSLATE("Warning!!"),
     wxTRANSLATE("The files beyond year 2026 cannot be renamed.\nPlease rename, backup or delete manually."),
     wxOK | wxICON_EXCLAMATION},
    {wxTRANSLATE("Warning!!"), wxTRANSLATE("Please choose one profile before sync settings."),
     wxOK | wxICON_EXCLAMATION},
    {wxTRANSLATE("Warning!!"),
     // The kit's udev rule gives the user at the seat the recorder alone;
     // a group such as "disk" would give raw access to every disk.
     wxTRANSLATE("The DVR cannot be written: this user may only read it.\n"
                 "Nothing was saved. On Linux, have the kit's udev rule\n"
                 "installed (package hvx-cam-udev), unplug the DVR and plug\n"
                 "it in again (or run \"udevadm trigger\" as root), then\n"
                 "sync again."),
     wxOK | wxICON_EXCLAMATION},
    {wxTRANSLATE("Warning!!"),
     wxTRANSLATE("The DVR did not take the change; it was not saved.\nPlease safely eject the DVR, re-connect it\nand sync again."),
     wxOK | wxICON_EXCLAMATION},
    {wxTRANSLATE("Warning!!"),
     wxTRANSLATE("The option could not be saved:\nthe preferences cannot be written.\nThe next start keeps the previous option."),
     wxOK | wxICON_EXCLAMATION},
}};

}  // namespace

const message_box_text& message_box_text_of(int index) { return kTexts.at(std::size_t(index)); }

message_box_set::message_box_set(wxWindow* parent) : parent_(parent) {
    for (int i = 0; i < kMessageBoxCount; ++i) {
        const message_box_text& t = kTexts[std::size_t(i)];
        boxes_[std::size_t(i)] = new wxMessageDialog(parent, wxGetTranslation(t.text), wxGetTranslation(t.title),
                                                     t.style);
    }
}

message_box_set::~message_box_set() {
    // Deleted at once, not at the next idle time: the parent window goes right
    // after and would otherwise delete them a second time.
    for (wxMessageDialog* b : boxes_)
        delete b;
}

wxMessageDialog* message_box_set::box(int index) const {
    return index >= 0 && index < kMessageBoxCount ? boxes_[std::size_t(index)] : nullptr;
}

int message_box_set::show(int index) {
    wxMessageDialog* b = box(index);
    if (!b)
        return wxID_NONE;
    // A box built while its window was still hidden was left without a
    // parent; it belongs over the window all the same.
    if (!b->GetParent())
        b->SetParent(parent_);
    return presenter_ ? presenter_(index, *b) : b->ShowModal();
}

}  // namespace hvx::setup
