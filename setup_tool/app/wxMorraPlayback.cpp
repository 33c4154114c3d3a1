/*
 * Starts the program: reads the stored preferences, sets up the language, then builds and shows
 * the main window with them.
 */
#include "setup_tool/app/wxMorraPlayback.h"

#include "platform/platform.h"
#include "setup_tool/app/catalog_folders.h"
#include "setup_tool/app/language_setup.h"
#include "setup_tool/app/startup_preferences.h"
#include "setup_tool/app/wxMainFrame.h"
#include "setup_tool/scheduler/scheduler_dialog.h"

#include <wx/wx.h>

namespace hvx::setup {

bool wxMorraPlayback::OnInit() {
    auto* locale = new wxLocale;
    platform::Platform& platform = platform::current();
    startup_preferences prefs = read_startup_preferences(platform.preferences());
    setup_language(*locale, wxString::FromUTF8(prefs.language), catalog_prefixes());

    // The window takes ownership of `locale`, so nothing deletes it here. Its title is translated,
    // which is why the language is set up first.
    auto* frame = new wxMainFrame(_("HVX Cam Setup Tool"), wxSize(660, 586), locale, prefs.settings_mode, platform);
    frame->set_schedule_dialog_factory(make_scheduler_dialog);
    frame->Show();
    return true;
}

}  // namespace hvx::setup
