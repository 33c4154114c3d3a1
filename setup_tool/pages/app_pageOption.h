#pragma once
// The option page: the user-interface language (and a settings-mode row that
// is built hidden), stored in the preferences read at the next start. It
// works with or without a recorder.

#include "setup_tool/layout/layout_Page.h"

#include <cstdint>
#include <functional>

class wxComboBox;
class wxLocale;
class wxStaticBitmap;
class wxStaticText;

namespace hvx::platform {
class PreferenceStore;
}

namespace hvx::setup {

class app_pageOption : public layout_Page {
public:
    static constexpr std::uint8_t PAGE_KIND = 2;
    static constexpr int LANGUAGE_CHOICE_ID = 1004;
    static constexpr int SETTINGS_MODE_CHOICE_ID = 1005;

    // Shows one of the owner's prepared message boxes modally ("option saved" or "not saved").
    using message_box_function = std::function<void(int index)>;

    // `locale` is the language in effect (may be null: English); `settings_mode`
    // is the owner's field, written at each save; `store` receives the two
    // preferences. None of them is owned, all outlive the page.
    app_pageOption(layout_Status* status_strip, const wxString& done_text, const wxString& not_synced_text,
                   layout_SyncButton* sync_button, const wxString& sync_caption, layout_Tab* tab,
                   layout_ScolledPanel* panel, wxLocale* locale, int& settings_mode,
                   platform::PreferenceStore& store, message_box_function show_box);

    // Unlike other pages, never disables the panel.
    void activate() override;
    // Saves both preferences and sets the page's status: "saved" only when
    // they were written; a failed save shows its own box.
    void sync() override;

    int remembered_language() const { return remembered_language_; }
    wxComboBox* language_choice() const { return language_choice_; }
    wxComboBox* settings_mode_choice() const { return settings_mode_choice_; }

private:
    void build_controls();

    message_box_function show_box_;
    int remembered_language_;
    wxLocale* locale_;
    int& settings_mode_;
    platform::PreferenceStore& store_;
    wxComboBox* language_choice_ = nullptr;
    wxStaticBitmap* line_ = nullptr;
    wxStaticText* settings_mode_title_ = nullptr;
    wxComboBox* settings_mode_choice_ = nullptr;
};

}  // namespace hvx::setup
