/*
 * Builds the option page's two choice boxes and, on sync, writes the selected rows to the
 * preference store. The constructor hands the shared controls to layout_Page, derives the starting
 * language row from the locale and then fills the panel; sync() later reads the boxes back. A row
 * number in a box doubles as an index into option_languages() or settings_mode_names(), so the
 * boxes must be filled in the order of those lists. The result reaches the user as a page status
 * and, in some cases, a message box.
 */
#include "setup_tool/pages/app_pageOption.h"

#include "setup_tool/layout/erase_painting.h"
#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/layout/layout_SyncButton.h"
#include "setup_tool/layout/status_state.h"
#include "setup_tool/link/app_module_bridge.h"
#include "setup_tool/pages/app_pageOptionLanguages.h"
#include "setup_tool/pages/option_group.h"
#include "setup_tool/pages/text_fitting.h"

#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace hvx::setup {
namespace {

constexpr int kTitleX = 40;
constexpr int kChoiceX = 200;
constexpr int kLineY = 48;
const wxSize kChoiceSize(160, 24);

// Titles end before the choice column.
wxStaticText* add_title(wxWindow* parent, const wxString& text, int x, int y) {
    // The text gets what is left before the choice column: from x 40 that is 200 - 40 = 160
    // pixels, less TITLE_GAP. It may take two lines.
    wxStaticText* title = fitted_static_text(parent, text, bold_caption_font(), kChoiceX - x - TITLE_GAP, 2);
    title->Move(x, y);
    return title;
}

// A null locale gives an empty name, which matches no language code and so ends up as the English
// row.
wxString locale_code(const wxLocale* locale) { return locale ? locale->GetCanonicalName() : wxString(); }

}  // namespace

// The language row is worked out from the parameter, not from locale_: that member is declared
// later and is not yet initialised at this point. build_controls() comes last because it reads
// remembered_language_ and settings_mode_.
app_pageOption::app_pageOption(layout_Status* status_strip, const wxString& done_text,
                               const wxString& not_synced_text, layout_SyncButton* sync_button,
                               const wxString& sync_caption, layout_Tab* tab, layout_ScolledPanel* panel,
                               wxLocale* locale, int& settings_mode, platform::PreferenceStore& store,
                               message_box_function show_box)
    : layout_Page(status_strip, done_text, not_synced_text, sync_button, sync_caption, tab, panel),
      show_box_(std::move(show_box)),
      remembered_language_(remembered_language_index(locale_code(locale).utf8_string())),
      locale_(locale),
      settings_mode_(settings_mode),
      store_(store) {
    set_page_kind(PAGE_KIND);
    build_controls();
}

void app_pageOption::build_controls() {
    layout_ScolledPanel* p = panel();
    p->SetBackgroundColour(*wxWHITE);

    add_title(p, _("Language"), kTitleX, 17);
    wxArrayString languages;
    for (const option_language& language : option_languages())
        languages.Add(wxGetTranslation(language.name));
    // Indexing with remembered_language_ stays within the list, since it is either a matched row
    // or the English row.
    language_choice_ = new wxComboBox(p, LANGUAGE_CHOICE_ID, languages[remembered_language_], wxPoint(kChoiceX, 13),
                                      kChoiceSize, languages, wxCB_READONLY | wxCB_DROPDOWN);
    language_choice_->SetSelection(remembered_language_);

    line_ = create_row_separator(p, 22, kLineY, 465);
    settings_mode_title_ = add_title(p, _("Setting Mode"), kTitleX, kLineY + 5);
    wxArrayString modes;
    for (const char* mode : settings_mode_names())
        modes.Add(wxGetTranslation(mode));
    // A stored mode outside the list shows as Express, which saving then writes back.
    const int mode = settings_mode_ >= 0 && settings_mode_ < int(modes.size()) ? settings_mode_ : 0;
    settings_mode_choice_ = new wxComboBox(p, SETTINGS_MODE_CHOICE_ID, modes[mode], wxPoint(kChoiceX, kLineY + 13),
                                           kChoiceSize, modes, wxCB_READONLY | wxCB_DROPDOWN);
    settings_mode_choice_->SetSelection(mode);
    // This version offers the language only.
    line_->Hide();
    settings_mode_title_->Hide();
    // The box is hidden rather than left out because sync() still reads its selection; without it
    // settings_mode_choice_ would be null there.
    settings_mode_choice_->Hide();

    p->set_content_height(kLineY + 48);
    p->Hide();
}

void app_pageOption::activate() {
    if (layout_SyncButton* button = sync_button())
        button->set_caption(sync_caption());
    panel()->Show();
}

void app_pageOption::sync() {
    // With nothing selected this is -1, which save_option_preferences() refuses as a language row.
    const int language = language_choice_->GetSelection();
    const int mode = settings_mode_choice_->GetSelection();
    settings_mode_ = mode;
    // A save that did not reach the store says so, and the page stays
    // unsaved: the next start would not show the choice. The mode still
    // holds for this run.
    if (!save_option_preferences(store_, language, mode)) {
        set_status(STATUS_NOT_SYNCED);
        // The callback may be empty, and calling an empty std::function throws.
        if (show_box_)
            show_box_(BOX_OPTION_NOT_SAVED);
        return;
    }
    set_status(STATUS_DONE);
    // The box appears only when the saved language differs from the last one saved: going from
    // English (2) to German (4) shows it, syncing again does not. A failed save has returned
    // before this, so a later successful retry still shows it.
    if (language != remembered_language_) {
        remembered_language_ = language;
        if (show_box_)
            show_box_(BOX_OPTION_SAVED);
    }
}

}  // namespace hvx::setup
