#pragma once
// One choice of a settings row: a radio button with an empty label, its text
// as a separate static text to the right, the byte value it stores, and an
// optional extra control right of the text (the schedule's "Edit..." link).

#include <cstdint>
#include <wx/string.h>

class wxRadioButton;
class wxStaticText;
class wxWindow;

namespace hvx::setup {

class option_item {
public:
    // `label` is already translated. The extra control, if any, is a child of
    // the panel the option is created on.
    option_item(const wxString& label, std::uint8_t value, wxWindow* extra = nullptr);

    option_item(const option_item&) = delete;
    option_item& operator=(const option_item&) = delete;

    // Creates the radio button (id 1003; the first of a row starts a group)
    // and the label on `panel`, and measures the option.
    void create(wxWindow* panel, bool group_first);
    // Centres radio button, label and extra control in the 48-pixel line
    // whose left end is (x, line_top).
    void place(int x, int line_top);

    const wxString& label() const { return label_; }
    std::uint8_t value() const { return value_; }
    // Radio width + label width (+ extra width); the tallest of the three.
    int width() const { return width_; }
    int height() const { return height_; }
    wxRadioButton* radio_button() const { return radio_; }
    wxStaticText* label_text() const { return label_text_; }
    wxWindow* extra_control() const { return extra_; }
    bool selected() const;

private:
    wxString label_;
    std::uint8_t value_;
    wxWindow* extra_;
    wxRadioButton* radio_ = nullptr;
    wxStaticText* label_text_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace hvx::setup
