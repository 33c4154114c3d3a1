/*
 * Creates one option's radio button and label, measures them with the optional extra control, and
 * later positions them side by side. create must come before place, which reads the sizes of the
 * controls it made; the row needs the measured width in between to decide where the option goes.
 */
#include "setup_tool/pages/option_item.h"

#include "setup_tool/pages/app_pageSettings.h"
#include "setup_tool/pages/option_group_layout.h"

#include <algorithm>
#include <wx/radiobut.h>
#include <wx/stattext.h>

namespace hvx::setup {

option_item::option_item(const wxString& label, std::uint8_t value, wxWindow* extra)
    : label_(label), value_(value), extra_(extra) {}

// The radio button has no text of its own, so its size covers just the button and the label can be
// placed separately. The extra control must already have its final size here, because width_ and
// height_ are not measured again.
void option_item::create(wxWindow* panel, bool group_first) {
    radio_ = new wxRadioButton(panel, ID_SETTINGS_RADIO, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               group_first ? wxRB_GROUP : 0, wxDefaultValidator, "radioButton");
    label_text_ = new wxStaticText(panel, wxID_ANY, label_, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    wxSize radio = radio_->GetSize();
    wxSize text = label_text_->GetSize();
    width_ = radio.x + text.x;
    height_ = std::max(radio.y, text.y);
    if (extra_ != nullptr) {
        wxSize extra = extra_->GetSize();
        width_ += extra.x;
        height_ = std::max(height_, extra.y);
    }
}

void option_item::place(int x, int line_top) {
    wxSize radio = radio_->GetSize();
    wxSize text = label_text_->GetSize();
    // Each control is centred by its own height: one 13 pixels high starts (48 - 13) / 2 = 17
    // below the line's top.
    radio_->Move(x, centred_top(line_top, SETTINGS_LINE_HEIGHT, radio.y));
    int label_x = x + radio.x;
    label_text_->Move(label_x, centred_top(line_top, SETTINGS_LINE_HEIGHT, text.y));
    if (extra_ != nullptr)
        extra_->Move(label_x + text.x, centred_top(line_top, SETTINGS_LINE_HEIGHT, extra_->GetSize().y));
}

// False before create, so a row can be asked for its selection before it is laid out.
bool option_item::selected() const { return radio_ != nullptr && radio_->GetValue(); }

}  // namespace hvx::setup
