#pragma once
// A profiles page: one-click recording profiles, each a row with a radio
// button, a bold title and a description, standing for a complete, fixed
// settings block (profile_sets.h). All radio buttons form one group, so at
// most one profile is chosen; a recorder block equal to no preset shows none.

#include "setup_tool/pages/app_pageSettings.h"
#include "setup_tool/pages/profile_sets.h"

#include <memory>
#include <optional>
#include <vector>
#include <wx/font.h>

class wxRadioButton;

namespace hvx::setup {

class profile_entry {
public:
    // Texts already translated; `extra` (the "Edit..." link) is a child of the panel.
    profile_entry(const wxString& title, const wxString& description, const wxFont& title_font,
                  const wxFont& description_font, const settings_block& preset, wxWindow* extra);

    profile_entry(const profile_entry&) = delete;
    profile_entry& operator=(const profile_entry&) = delete;

    // Creates the row's controls on `panel` at `top`, 128 pixels high, with
    // its separator centred in `row_width`; returns the separator's y.
    int lay_out(wxWindow* panel, int top, int row_width, int separator_width);

    const settings_block& preset() const { return preset_; }
    wxRadioButton* radio_button() const { return radio_; }
    wxStaticText* title_text() const { return title_text_; }
    wxStaticText* description_text() const { return description_text_; }
    wxWindow* extra_control() const { return extra_; }
    wxStaticBitmap* separator() const { return separator_; }
    bool selected() const;

private:
    wxString title_;
    wxString description_;
    wxFont title_font_;
    wxFont description_font_;
    const settings_block& preset_;
    wxWindow* extra_;
    wxRadioButton* radio_ = nullptr;
    wxStaticText* title_text_ = nullptr;
    wxStaticText* description_text_ = nullptr;
    wxStaticBitmap* separator_ = nullptr;
};

class app_pageProfiles : public app_pageSettings {
public:
    app_pageProfiles(const model_page_context& context, page_id index, profile_set_id set);
    ~app_pageProfiles() override;

    // The "Edit..." link is usable while the scheduled-recording profile is chosen.
    void update_dependents() override;
    // The chosen profile's bytes over 0xFF; all 0xFF with none chosen (the
    // bridge then refuses to send and asks for a profile).
    void collect_settings(settings_block& block) const override;
    // Chooses the profile whose bytes the block holds exactly, or none.
    void apply_settings(const settings_block& block) override;

    const profile_set& set() const { return set_; }
    const std::vector<std::unique_ptr<profile_entry>>& profiles() const { return profiles_; }
    wxGenericHyperlinkCtrl* edit_link() const { return edit_link_; }
    std::optional<int> chosen_profile() const;

private:
    void build();

    const profile_set& set_;
    std::vector<std::unique_ptr<profile_entry>> profiles_;
    wxGenericHyperlinkCtrl* edit_link_ = nullptr;
    // Hidden member of the profiles' radio group: the toolkit keeps one
    // button of a group selected, so "no profile" is this one being selected.
    wxRadioButton* no_profile_ = nullptr;
};

}  // namespace hvx::setup
