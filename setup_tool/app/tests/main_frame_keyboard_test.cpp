// The window driven from the keyboard with real key and mouse events: the
// focus must stay where the user put it while the window keeps redrawing (the
// date and time page's clock ticks every second).

#include "setup_tool/app/tests/main_frame_fixture.h"
#include "setup_tool/pages/app_pageOption.h"

#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/uiaction.h>

namespace hvx::setup::testing {
namespace {

class MainFrameKeyboard : public MainFrameTest {
protected:
    // As a window manager does for a new window: it gets the keyboard.
    void open_window() {
        create_frame();
        ASSERT_TRUE(run_event_loop_until([&] { return frame->IsShownOnScreen(); }, 3s));
        run_event_loop_for(300ms);
        frame->Raise();
        ASSERT_TRUE(run_event_loop_until([&] { return frame->IsActive(); }, 3s));
    }
    // A real click a few pixels into the control.
    static void real_click(wxWindow* control, int x = 8) {
        wxUIActionSimulator sim;
        sim.MouseMove(control->GetScreenPosition() + wxPoint(x, control->GetSize().y / 2));
        run_event_loop_for(50ms);
        sim.MouseClick();
        run_event_loop_for(150ms);
    }
    static void key(int code, int modifiers = wxMOD_NONE) {
        wxUIActionSimulator sim;
        sim.Char(code, modifiers);
        run_event_loop_for(80ms);
    }
};

TEST_F(MainFrameKeyboard, LanguageListStaysOpenAndTakesGermanFromTheKeyboard) {
    plug_recorder("cam", "R42");
    open_window();
    ASSERT_TRUE(wait_for_connected());
    real_click(tab(TAB_OPTION), 20);
    ASSERT_TRUE(run_event_loop_until([&] { return frame->current_page() == PAGE_OPTION; }, 3s));

    auto& option = dynamic_cast<app_pageOption&>(frame->page(PAGE_OPTION));
    wxComboBox* languages = option.language_choice();
    ASSERT_EQ(languages->GetStringSelection(), "English");
    // The list opens on the click and must still be open a second later,
    // while the window goes on redrawing around it.
    real_click(languages, languages->GetSize().x - 10);
    run_event_loop_for(1000ms);
    // English is the third entry, German the fifth.
    key(WXK_DOWN);
    key(WXK_DOWN);
    key(WXK_RETURN);
    EXPECT_TRUE(run_event_loop_until([&] { return languages->GetStringSelection() == "German"; }, 3s))
        << "selected: " << languages->GetStringSelection();
    EXPECT_EQ(status_text(), "Option Not Saved");
}

TEST_F(MainFrameKeyboard, CustomDateTypedIntoTheDateField) {
    plug_recorder("cam", "R42");
    open_window();
    ASSERT_TRUE(wait_for_connected());
    app_pageTime& page = frame->time_page();
    real_click(page.custom_choice());
    ASSERT_TRUE(run_event_loop_until([&] { return page.custom_choice()->GetValue(); }, 3s));
    wxDatePickerCtrl* date = page.date_picker();
    ASSERT_TRUE(date->IsEnabled());

    // The field shows the date in the locale's short form; a user types the same form.
    const wxDateTime wanted(wxDateTime::wxDateTime_t(24), wxDateTime::Mar, 2027);
    // Into the text, past the entry's frame.
    real_click(date, 30);
    key('A', wxMOD_CONTROL);
    wxUIActionSimulator sim;
    sim.Text(wanted.Format("%x").utf8_str());
    run_event_loop_for(200ms);
    key(WXK_TAB);
    EXPECT_TRUE(run_event_loop_until([&] { return date->GetValue().IsSameDate(wanted); }, 3s))
        << "field holds " << date->GetValue().FormatISODate();
    EXPECT_EQ(status_text(), "Custom Time Not Sync");
}

}  // namespace
}  // namespace hvx::setup::testing
