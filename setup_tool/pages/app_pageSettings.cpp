/*
 * Provides what the settings and profiles pages share: the scrolling panel, the status texts, the
 * sync path and the "Edit..." link. A derived constructor builds its rows on the panel made here
 * and ends with finish_rows(). On sync() a fresh block passes through the virtual
 * collect_settings() and goes to the bridge, while apply_settings() is the hook for the opposite
 * direction. Column positions follow the locale through column_language().
 */
#include "setup_tool/pages/app_pageSettings.h"

#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/layout/layout_Tab.h"
#include "setup_tool/layout/status_state.h"
#include "setup_tool/link/app_module_bridge.h"
#include "setup_tool/pages/option_group_layout.h"

#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace hvx::setup {
namespace {

constexpr int PANEL_WIDTH = 510;
constexpr int PANEL_HEIGHT = 384;

// Runs while the layout_Page base is still being initialised, so it takes what it needs from its
// arguments and touches no page member.
layout_ScolledPanel* new_panel(const model_page_context& context, const page_descriptor& descriptor) {
    return new layout_ScolledPanel(descriptor.scroll_step, context.main_window, PANEL_WIDTH, PANEL_HEIGHT, 0,
                                   PANEL_HEIGHT);
}

// One point above the system GUI font: a 9 point default gives a 10 point bold title.
wxFont make_title_font() {
    wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    return wxFont(gui.GetPointSize() + 1, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false);
}

}  // namespace

// The texts are translated when this is called, so the locale must be in place before a page is
// made. The last field becomes the panel's scroll step: one settings line here, one profile row in
// the function below.
page_descriptor settings_page_descriptor() {
    return {_("Sync Settings to DVR"), _("Settings Saved"), _("Settings Not Sync"), SETTINGS_LINE_HEIGHT};
}

page_descriptor profiles_page_descriptor() {
    return {_("Sync Settings to DVR"), _("Settings Saved"), _("Settings Not Sync"), PROFILE_ROW_HEIGHT};
}

app_pageSettings::app_pageSettings(const model_page_context& context, page_id index, const page_descriptor& descriptor,
                                   setup::page_kind kind)
    : layout_Page(context.status_strip, descriptor.done_text, descriptor.not_synced_text, context.sync_button,
                  descriptor.sync_caption, context.tab, new_panel(context, descriptor)),
      index_(index),
      locale_(context.locale),
      bridge_(context.bridge),
      title_font_(make_title_font()) {
    set_page_kind(kind);
    // The negative position puts the sink above and to the left of the panel's origin, so it can
    // hold the focus without showing among the rows.
    focus_sink_ = new wxStaticText(panel(), wxID_ANY, wxEmptyString, wxPoint(-10, -10), wxDefaultSize, 0,
                                   "staticText");
    panel()->SetBackgroundColour(wxColour(255, 255, 255));
}

app_pageSettings::~app_pageSettings() = default;

void app_pageSettings::take_focus() {
    int state = status_state();
    if (state == STATUS_CONNECTED || state == STATUS_DONE || state == STATUS_NOT_SYNCED)
        focus_sink_->SetFocus();
    else
        layout_Page::take_focus();
}

void app_pageSettings::set_status(int state) {
    if (state == STATUS_DISCONNECTED)
        panel()->scroll_to_position(0);
    layout_Page::set_status(state);
}

void app_pageSettings::sync() {
    // The bridge is a pointer that may be null, in which case nothing is collected or sent.
    if (status_state() == STATUS_DISCONNECTED || bridge_ == nullptr)
        return;
    // Starting from unset_block() means that a page without its own collect_settings() sends that
    // block unchanged.
    settings_block block = unset_block();
    collect_settings(block);
    bridge_->send_settings(block);
}

// Compares the locale's canonical name with the translation of each known name, but returns the
// untranslated one. "de_DE" therefore matches when the catalog has no entry for it or maps it to
// itself. With no locale or no match the result is empty, and title_x_for() and option_x_for()
// receive that empty string.
std::string app_pageSettings::column_language() const {
    if (locale_ == nullptr)
        return {};
    wxString name = locale_->GetCanonicalName();
    // Each name goes through the catalog first, as the columns always have.
    for (const char* known : {"en_US", "de_DE", "fr_FR"})
        if (name == wxGetTranslation(known))
            return known;
    return {};
}

int app_pageSettings::title_x() const { return title_x_for(column_language()); }
int app_pageSettings::option_x() const { return option_x_for(column_language()); }
int app_pageSettings::option_gap() const { return OPTION_GAP; }

void app_pageSettings::collect_settings(settings_block&) const {}
void app_pageSettings::apply_settings(const settings_block&) {}

void app_pageSettings::set_link_usable(wxGenericHyperlinkCtrl* link, bool usable) {
    // Normal and visited get the same colour, so a link that has been clicked looks no different
    // from a fresh one.
    wxColour colour = usable ? wxColour(0, 0, 255) : wxColour(192, 192, 192);
    link->SetNormalColour(colour);
    link->SetVisitedColour(colour);
    link->Enable(usable);
    link->Refresh();
}

// The generic link draws itself, so its grey and blue looks show on every
// platform; GTK's native link ignores the colours it is given.
wxGenericHyperlinkCtrl* app_pageSettings::create_edit_link() {
    auto* link = new wxGenericHyperlinkCtrl(panel(), ID_SCHEDULE_LINK, _("Edit..."), wxEmptyString, wxDefaultPosition,
                                     wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
    wxFont font = link->GetFont();
    font.SetPointSize(font.GetPointSize() + 1);
    link->SetFont(font);
    link->InvalidateBestSize();  // measured with the larger font
    wxSize best = link->GetBestSize();
    // Twelve pixels are added to the width alone: a best size of 40 x 16 becomes 52 x 16.
    link->SetSize(best.x + 12, best.y);
    link->SetBackgroundColour(wxColour(255, 255, 255));
    link->SetVisited(false);
    set_link_usable(link, false);
    return link;
}

// The answer holds for the moment of the call; app_pageSettingsLayout::build() asks before it lays
// out its first row.
bool app_pageSettings::content_scrolls() const { return panel()->content_height() > panel()->visible_height(); }

// A page without rows passes null, and then just the content height is set and the panel put out
// of use.
void app_pageSettings::finish_rows(wxStaticBitmap* last_separator, int separator_y) {
    if (last_separator != nullptr)
        panel()->put_away(last_separator);
    panel()->set_content_height(separator_y);
    panel()->Hide();
    panel()->Disable();
}

}  // namespace hvx::setup
