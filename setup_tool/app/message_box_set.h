#pragma once
// The main window's eight prepared message boxes: built once, translated when
// built, only ever shown. Showing goes through a replaceable presenter so a
// test can answer a box without a modal loop.

#include <array>
#include <functional>
#include <wx/msgdlg.h>

namespace hvx::setup {

inline constexpr int kMessageBoxCount = 8;

class message_box_set {
public:
    // Returns what the box returned (wxID_OK for these one-button boxes).
    using presenter = std::function<int(int index, wxMessageDialog& box)>;

    explicit message_box_set(wxWindow* parent);
    ~message_box_set();
    message_box_set(const message_box_set&) = delete;
    message_box_set& operator=(const message_box_set&) = delete;

    // Index 0 to 7 (app_module_bridge.h names them); other values show nothing.
    int show(int index);
    // The box itself, for pages that show it on their own.
    wxMessageDialog* box(int index) const;
    // An empty presenter restores ShowModal.
    void set_presenter(presenter p) { presenter_ = std::move(p); }

private:
    wxWindow* parent_;
    std::array<wxMessageDialog*, kMessageBoxCount> boxes_{};
    presenter presenter_;
};

// Title, text and style each box is built with (texts untranslated).
struct message_box_text {
    const char* title;
    const char* text;
    long style;
};
const message_box_text& message_box_text_of(int index);

}  // namespace hvx::setup
