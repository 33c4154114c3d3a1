/*
 * Shows a set of fixed presets as rows of radio buttons and translates between the selected row
 * and a settings block. build() first creates an off-screen button that opens the radio group,
 * then one profile_entry per profile, whose lay_out() makes the controls and returns where the
 * next row starts. After that, apply_settings() selects the button for a block and
 * collect_settings() turns the selection back into one. Both rely on profiles_ having the same
 * order as set_.profiles.
 */
#include "setup_tool/pages/app_pageProfiles.h"

#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/pages/option_group.h"
#include "setup_tool/pages/option_group_layout.h"
#include "setup_tool/pages/text_fitting.h"

#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace hvx::setup {
namespace {

constexpr int PROFILE_RADIO_X = 40;
constexpr int PROFILE_DESCRIPTION_X = 190;
// Lines a title and a description may take in the 128-pixel row before they shrink.
constexpr int PROFILE_TITLE_LINES = 3;
constexpr int PROFILE_DESCRIPTION_LINES = 6;

}  // namespace

// Only a reference to the preset is kept, so the block must outlive the entry; build() passes one
// from the page's profile set.
profile_entry::profile_entry(const wxString& title, const wxString& description, const wxFont& title_font,
                             const wxFont& description_font, const settings_block& preset, wxWindow* extra)
    : title_(title),
      description_(description),
      title_font_(title_font),
      description_font_(description_font),
      preset_(preset),
      extra_(extra) {}

int profile_entry::lay_out(wxWindow* panel, int top, int row_width, int separator_width) {
    // Created without wxRB_GROUP, so the button joins the group already opened on the panel. The
    // group's first button must therefore exist before any row is laid out.
    radio_ = new wxRadioButton(panel, ID_SETTINGS_RADIO, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "radioButton");
    wxSize radio = radio_->GetSize();
    radio_->Move(PROFILE_RADIO_X, centred_top(top, PROFILE_ROW_HEIGHT, radio.y));

    // The title starts at the radio button's right edge and ends before the description column.
    // With a button 20 pixels wide it starts at 60 and gets 190 - 60 = 130 pixels, less TITLE_GAP.
    const int title_x = PROFILE_RADIO_X + radio.x;
    title_text_ = fitted_static_text(panel, title_, title_font_, PROFILE_DESCRIPTION_X - title_x - TITLE_GAP,
                                     PROFILE_TITLE_LINES);
    title_text_->Move(title_x, centred_top(top, PROFILE_ROW_HEIGHT, title_text_->GetSize().y));

    // The extra control's width is taken off before the description is fitted, because the control
    // is placed right behind the text. In a row of 600 with a control of 50, the text gets 360
    // pixels and the control starts at 550 at the latest.
    int extra_width = extra_ != nullptr ? extra_->GetSize().x : 0;
    description_text_ =
        fitted_static_text(panel, description_, description_font_, row_width - PROFILE_DESCRIPTION_X - extra_width,
                           PROFILE_DESCRIPTION_LINES);
    wxSize description = description_text_->GetSize();
    description_text_->Move(PROFILE_DESCRIPTION_X, centred_top(top, PROFILE_ROW_HEIGHT, description.y));

    if (extra_ != nullptr)
        extra_->Move(PROFILE_DESCRIPTION_X + description.x,
                     centred_top(top, PROFILE_ROW_HEIGHT, extra_->GetSize().y));

    int separator_y = top + PROFILE_ROW_HEIGHT;
    // Centred in the row: a separator of 560 in a row of 600 starts at x 20.
    separator_ = create_row_separator(panel, (row_width - separator_width) / 2, separator_y, separator_width);
    return separator_y;
}

// Before lay_out() there is no button, and the entry counts as not selected.
bool profile_entry::selected() const { return radio_ != nullptr && radio_->GetValue(); }

app_pageProfiles::app_pageProfiles(const model_page_context& context, page_id index, profile_set_id set)
    : app_pageSettings(context, index, profiles_page_descriptor(), PAGE_KIND_PROFILES), set_(profile_set_of(set)) {
    build();
}

app_pageProfiles::~app_pageProfiles() = default;

void app_pageProfiles::build() {
    wxWindow* area = panel();
    // Left of the page, where it never shows (the page does not scroll sideways),
    // and disabled, so the keyboard never lands on it. Not hidden: GTK complains
    // about hidden children of a scrolling panel.
    no_profile_ = new wxRadioButton(area, wxID_ANY, wxEmptyString, wxPoint(-1000, 0), wxDefaultSize, wxRB_GROUP,
                                    wxDefaultValidator, "radioButton");
    no_profile_->Disable();
    // Selected from the start, so chosen_profile() is empty until a row is chosen.
    no_profile_->SetValue(true);

    row_widths widths = profile_row_widths(set_.row_width, content_scrolls());
    wxFont description_font = *wxNORMAL_FONT;
    int top = 0;
    for (const profile_spec& spec : set_.profiles) {
        wxWindow* extra = nullptr;
        if (spec.edit_link) {
            edit_link_ = create_edit_link();
            extra = edit_link_;
        }
        auto entry = std::make_unique<profile_entry>(wxGetTranslation(spec.title), wxGetTranslation(spec.description),
                                                     title_font(), description_font, spec.preset, extra);
        // Each row starts at the separator of the one before: tops 0, 128, 256 for three rows,
        // leaving top at 384 for finish_rows().
        top = entry->lay_out(area, top, widths.limit, widths.separator);
        profiles_.push_back(std::move(entry));
    }
    // A set without profiles passes no separator and a height of 0.
    finish_rows(profiles_.empty() ? nullptr : profiles_.back()->separator(), top);
}

std::optional<int> app_pageProfiles::chosen_profile() const {
    for (std::size_t i = 0; i < profiles_.size(); ++i)
        if (profiles_[i]->selected())
            return static_cast<int>(i);
    return std::nullopt;
}

void app_pageProfiles::update_dependents() {
    if (edit_link_ == nullptr)
        return;
    std::optional<int> link_profile = edit_link_profile(set_);
    // link_profile is tested first because two empty optionals compare equal: without the test, a
    // set with no link profile would enable the link while nothing is chosen.
    set_link_usable(edit_link_, link_profile && chosen_profile() == link_profile);
}

void app_pageProfiles::collect_settings(settings_block& block) const {
    block = collect_profile_block(set_, chosen_profile());
}

void app_pageProfiles::apply_settings(const settings_block& block) {
    std::optional<int> match = matching_profile(set_, block);
    if (match)
        profiles_[static_cast<std::size_t>(*match)]->radio_button()->SetValue(true);
    else
        no_profile_->SetValue(true);
    // SetValue() sends no radio button event, so the link has to be brought up to date here.
    update_dependents();
}

}  // namespace hvx::setup
