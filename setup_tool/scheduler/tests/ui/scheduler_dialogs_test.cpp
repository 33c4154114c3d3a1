// The task dialog, its warning and the schedule dialog, clicked as a user
// clicks them: panel sizes for zero to four options, the enable rules, the
// warning shown once, cancel and confirm of the schedule dialog; and each
// of them left from the keyboard alone (real key events): Escape, Return,
// Space, Tab to the skinned buttons and their focus mark.

#include "setup_tool/layout/layout_ImgButton.h"
#include "setup_tool/scheduler/scheduler_config_dialog.h"
#include "setup_tool/scheduler/scheduler_config_warning.h"
#include "setup_tool/scheduler/scheduler_dialog.h"
#include "setup_tool/scheduler/scheduler_table.h"
#include "setup_tool/scheduler/tests/ui/scheduler_ui_support.h"
#include "setup_tool/scheduler/tests/ui/screen_pixels.h"

#include <gtest/gtest.h>
#include <memory>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace hvx::setup::testing {
namespace {

// A tiny owner window for the task dialog, as the table is in the product.
class DialogTest : public ::testing::Test {
protected:
    // The frame is shown before a dialog is built on it, and the wait leaves time for it to come
    // up before the test body goes on.
    void SetUp() override {
        owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(200, 200));
        owner->Show();
        settle(100ms);
    }
    void TearDown() override {
        // Modal loops end first, while their parent still exists. Destroy() on a top-level window
        // only queues the deletion, so the wait after it leaves time for the frame to go before
        // the next test makes its own.
        end_all_modals();
        owner->Destroy();
        settle(50ms);
    }

    // Runs `script` while the dialog is shown modally; the dialog's answer.
    int run_modal(wxDialog& dialog, step_script& script) {
        // Callers have already added their steps, so this condition is put in front of them: no
        // click or key is sent before the dialog is on screen.
        script.first([&dialog] { return dialog.IsShownOnScreen(); });
        // ShowModal() blocks until the dialog ends, so the script has to be started before it and
        // runs inside the dialog's own event loop.
        script.start();
        // A script that gets stuck would keep ShowModal() from returning. After 30 seconds the
        // timer ends the modal loops; as a local it is stopped by its destructor when the dialog
        // ends sooner.
        wxTimer safety;
        safety.Bind(wxEVT_TIMER, [](wxTimerEvent&) { end_all_modals(); });
        safety.StartOnce(30000);
        return dialog.ShowModal();
    }

    wxFrame* owner = nullptr;
    pointer mouse;
};

// Every window of `parent` of type T, in creation order.
template <typename T>
std::vector<T*> children_of(wxWindow* parent) {
    // Looks at direct children only, not at grandchildren; the dynamic_cast also accepts classes
    // derived from T.
    std::vector<T*> found;
    for (wxWindow* child : parent->GetChildren())
        if (auto* t = dynamic_cast<T*>(child))
            found.push_back(t);
    return found;
}

TEST_F(DialogTest, TaskDialogSizesItsPanelAndGroupForZeroToFourOptions) {
    // The first byte is 1 in each offer and adds no check box. The ones after it count the
    // options, so offers[n] stands for n boxes: {1, 1, 0, 1, 0, 0} gives two.
    const scheduler_slot offers[] = {{1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 1, 0, 0},
                                     {1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 0}};
    for (int n = 0; n <= 4; ++n) {
        SCOPED_TRACE(n);
        scheduler_config_dialog dialog(owner, "Create", "Cancel", "Create Task", {1, 0, 0, 0, 0, 0}, offers[n]);
        // Each option adds a row of 30 pixels: the panel is 170 high without options and 290 with
        // four, and the group box grows by the same amount, from 95 to 215.
        EXPECT_EQ(dialog.panel()->GetSize(), wxSize(255, 30 * n + 170));
        const auto boxes = children_of<wxStaticBox>(dialog.panel());
        // Fatal on a wrong count, because boxes[0] is used right below.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->GetRect(), wxRect(15, 15, 225, 30 * n + 95));
        EXPECT_EQ(boxes[0]->GetLabel(), "Extra Options");
        EXPECT_EQ(dialog.check_boxes().size(), std::size_t(n));
        EXPECT_TRUE(dialog.always_button()->GetValue());
        // Nothing to disable without options; otherwise "Always record" disables them all.
        EXPECT_TRUE(dialog.always_button()->IsEnabled());
        for (std::size_t k = 0; k < std::size_t(n); ++k) {
            // The slot handed in has no trigger set, so the dialog opens on "Always record" and
            // the boxes with their labels start disabled.
            EXPECT_FALSE(dialog.check_boxes()[k]->IsEnabled());
            EXPECT_FALSE(dialog.labels()[k]->IsEnabled());
            // With four options the last box is at y 105 + 90 = 195, inside the group box, which
            // ends at 15 + 215 = 230. The label starts 20 pixels right of its box.
            EXPECT_EQ(dialog.check_boxes()[k]->GetPosition(), wxPoint(55, 105 + 30 * int(k)));
            EXPECT_EQ(dialog.labels()[k]->GetPosition().x, 75);
        }
        auto* confirm = dialog.FindWindow(wxID_OK);
        auto* cancel = dialog.FindWindow(wxID_CANCEL);
        ASSERT_TRUE(confirm && cancel);
        // The buttons start 15 pixels under the group box and end 15 above the panel's lower edge:
        // for n = 0 the group ends at 110, the buttons run from 125 to 155 and the panel is 170
        // high. Both sides keep a margin of 40.
        EXPECT_EQ(confirm->GetRect(), wxRect(40, 30 * n + 125, 80, 30));
        EXPECT_EQ(cancel->GetRect(), wxRect(135, 30 * n + 125, 80, 30));
        // Every caption lies inside the group box.
        for (wxWindow* w : dialog.panel()->GetChildren())
            if (w != boxes[0] && w != confirm && w != cancel) {
                // GetRight() is the last pixel inside a rectangle, so the limit here is 15 + 225 -
                // 1 = 239.
                EXPECT_LE(w->GetRect().GetRight(), boxes[0]->GetRect().GetRight()) << w->GetLabel();
            }
    }
}

TEST_F(DialogTest, AlwaysRecordClearsTicksAndTriggeringWithNoneTickedWarnsOnceAndStillRecords) {
    // Bytes 1 and 3 of the slot are set, so the dialog opens on triggering with boxes 0 and 1
    // ticked. The boxes don't follow the byte order: box 1 belongs to byte 3 and box 2 to byte 2.
    scheduler_config_dialog dialog(owner, "OK", "Cancel", "Edit Task", {1, 1, 0, 1, 0, 0}, DEFAULT_OFFERED_TRIGGERS);
    ASSERT_EQ(dialog.check_boxes().size(), 3u);
    EXPECT_TRUE(dialog.triggering_button()->GetValue());
    EXPECT_TRUE(dialog.check_boxes()[0]->GetValue());
    EXPECT_TRUE(dialog.check_boxes()[1]->GetValue());
    EXPECT_TRUE(dialog.check_boxes()[0]->IsEnabled());

    int warnings = 0;
    // The steps after this change the controls again, so each state is noted at its moment and
    // checked once the modal loop is over.
    bool cleared = false, disabled = false, still_cleared = false, enabled_again = false;
    step_script script;
    // The effect of a click is read in the following step, when the dialog's event loop has had a
    // chance to handle it.
    script.then([&] { mouse.click(dialog.always_button()); });
    script.then([&] {
        cleared = !dialog.check_boxes()[0]->GetValue() && !dialog.check_boxes()[1]->GetValue();
        disabled = !dialog.check_boxes()[2]->IsEnabled() && !dialog.labels()[2]->IsEnabled();
        mouse.click(dialog.triggering_button());
    });
    script.then([&] {
        // Going back to triggering enables the boxes but does not bring the old ticks back, which
        // is what leaves nothing ticked for the confirm below.
        still_cleared = !dialog.check_boxes()[0]->GetValue() && !dialog.check_boxes()[1]->GetValue();
        enabled_again = dialog.check_boxes()[0]->IsEnabled() && dialog.labels()[0]->IsEnabled();
        mouse.click(dialog.FindWindow(wxID_OK));
    });
    // The click on OK opens the warning in a modal loop of its own, inside the dialog's. This step
    // is tried again until the warning is there, then acknowledges it.
    script.add([&] {
        wxDialog* warning = shown_modal("Information");
        if (!warning)
            return false;
        ++warnings;
        EXPECT_EQ(warning, dialog.open_warning());
        mouse.click(warning->FindWindow(wxID_OK));
        return true;
    });
    EXPECT_EQ(run_modal(dialog, script), wxID_OK);
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(still_cleared);
    EXPECT_TRUE(enabled_again);
    EXPECT_EQ(warnings, 1);
    // The dialog gives out the warning only while it is open; afterwards the pointer has to be
    // null again, not left on a closed window.
    EXPECT_EQ(dialog.open_warning(), nullptr);
    // Confirming with no tick stores the same slot as "Always record": byte 0 set and the trigger
    // bytes zero.
    EXPECT_EQ(dialog.value(), (scheduler_slot{1, 0, 0, 0, 0, 0}));
}

TEST_F(DialogTest, TickedTriggersAreStoredAndUnshownBytesKept) {
    // PIR set on a recorder that does not offer it; byte 5 as read.
    scheduler_config_dialog dialog(owner, "Create", "Cancel", "Create Task", {1, 0, 0, 0, 1, 1},
                                   DEFAULT_OFFERED_TRIGGERS);
    // A trigger that is not offered does not count when the dialog picks its opening choice: byte
    // 4 is set here, yet "Always record" is chosen.
    EXPECT_TRUE(dialog.always_button()->GetValue());
    step_script script;
    // Triggering comes first, because the check boxes are disabled under "Always record" and would
    // not take the clicks.
    script.then([&] { mouse.click(dialog.triggering_button()); });
    script.then([&] { mouse.click(dialog.check_boxes()[2]); });  // motion
    script.then([&] { mouse.click(dialog.check_boxes()[1]); });  // vibration
    script.then([&] { mouse.click(dialog.FindWindow(wxID_OK)); });
    EXPECT_EQ(run_modal(dialog, script), wxID_OK);
    // Box 2 set byte 2 and box 1 set byte 3, while bytes 4 and 5 come back as they were handed in.
    // A dialog that built the slot afresh from its boxes would lose those two.
    EXPECT_EQ(dialog.value(), (scheduler_slot{1, 0, 1, 1, 1, 1}));
    EXPECT_EQ(shown_modal("Information"), nullptr);
}

TEST_F(DialogTest, CancelEndsWithCancel) {
    scheduler_config_dialog dialog(owner, "Create", "Cancel", "Create Task", {1, 0, 0, 0, 0, 0},
                                   DEFAULT_OFFERED_TRIGGERS);
    step_script script;
    script.then([&] { mouse.click(dialog.FindWindow(wxID_CANCEL)); });
    EXPECT_EQ(run_modal(dialog, script), wxID_CANCEL);
}

TEST_F(DialogTest, WarningLayout) {
    scheduler_config_warning warning(owner);
    EXPECT_EQ(warning.GetTitle(), "Information");
    const auto panels = children_of<wxPanel>(&warning);
    ASSERT_EQ(panels.size(), 2u);
    const auto texts = children_of<wxStaticText>(panels[0]);
    ASSERT_EQ(texts.size(), 1u);
    // The width follows the measured text, so the test does not depend on the font: 66 pixels left
    // of the text and 25 right of it make 91.
    const int width = texts[0]->GetSize().x + 91;
    EXPECT_EQ(panels[0]->GetSize(), wxSize(width, 88));
    EXPECT_EQ(panels[1]->GetSize(), wxSize(width, 52));
    EXPECT_EQ(texts[0]->GetPosition().x, 66);
    wxWindow* ok = warning.FindWindow(wxID_OK);
    ASSERT_TRUE(ok);
    // The button ends 9 pixels before the right edge (95 - 86) and is centred in its panel of 52:
    // 13 above, 26 high, 13 below.
    EXPECT_EQ(ok->GetRect(), wxRect(width - 95, 13, 86, 26));
}

// ---- the schedule dialog ------------------------------------------------------

TEST_F(DialogTest, ScheduleDialogBarAndLayout) {
    scheduler_model model(3);
    scheduler_dialog dialog(owner, "Schedule Settings", model);
    EXPECT_EQ(dialog.GetTitle(), "Schedule Settings");
    EXPECT_EQ(dialog.table()->GetSize(), wxSize(700, 480));
    // The 700 pixels of the table and the 80 of the time column left of it.
    EXPECT_EQ(dialog.GetClientSize().x, 780);
    EXPECT_EQ(dialog.confirm_button()->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(dialog.cancel_button()->GetPosition().x, dialog.confirm_button()->GetSize().x + 10);
    // Both buttons have to fit in the first 200 pixels of the bar; 199 is the last pixel of that
    // range.
    EXPECT_LE(dialog.cancel_button()->GetRect().GetRight(), 199);
    EXPECT_EQ(dialog.confirm_button()->GetSize().y, 38);
    // The table sits right of the time column, under the header and the line.
    const wxPoint table_at = dialog.table()->GetPosition();
    EXPECT_EQ(table_at, wxPoint(80, 38 + 35 + 1));
}

TEST_F(DialogTest, ScheduleDialogCancelDiscardsAndConfirmReplaces) {
    for (int answer : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(answer);
        scheduler_model model(2);
        scheduler_dialog dialog(owner, "Schedule Settings", model);
        // Confirming has to put the new slots into the storage the model already has. The address
        // is compared at the end for both answers.
        const scheduler_slot* storage = model.slots.data();
        step_script script;
        // A task made in the grid, then the tick or the cross.
        script.then([&] {
            // The edit goes into the table's working copy. The model passed to the dialog may
            // change only when the dialog is confirmed.
            dialog.table()->working_model().slots[5] = {1, 0, 1, 0, 0, 0};
            layout_ImgButton* button = answer == wxID_OK ? dialog.confirm_button() : dialog.cancel_button();
            // Half the button's height of 38. Move, press and release are separate steps, so that
            // the dialog's event loop can run between them.
            mouse.move(button, wxPoint(button->GetSize().x / 2, 19));
        });
        script.then([&] { mouse.down(); });
        script.then([&] { mouse.up(); });
        EXPECT_EQ(run_modal(dialog, script), answer);
        EXPECT_EQ(model.slots[5], (answer == wxID_OK ? scheduler_slot{1, 0, 1, 0, 0, 0} : scheduler_slot{}));
        EXPECT_EQ(model.slots.data(), storage);
    }
}

TEST_F(DialogTest, ScheduleDialogCloseBoxCancels) {
    scheduler_model model(2);
    scheduler_dialog dialog(owner, "Schedule Settings", model);
    step_script script;
    script.then([&] {
        dialog.table()->working_model().slots[5] = {1, 0, 0, 0, 0, 0};
        // Close() sends the same close event as the window's close box; the edit made just before
        // has to be dropped with it.
        dialog.Close();
    });
    EXPECT_EQ(run_modal(dialog, script), wxID_CANCEL);
    EXPECT_EQ(model.slots[5], scheduler_slot{});
}

// ---- the keyboard ------------------------------------------------------------

// Key presses through the X server, and the steps a keyboard user takes.
struct keyboard {
    wxUIActionSimulator sim;

    // Char() presses and releases the key for whatever window has the focus, so a step that
    // activates or tabs has to come before it.
    void press(int key) { sim.Char(key); }

    // Makes `window` the active one, as a window manager does for a new
    // window (the test display has none), and waits until it is.
    void activate(step_script& script, std::function<wxWindow*()> window) {
        // The window is asked for at each try, since it may not exist yet when the script is
        // written, as with the warning. Raise() is called once, and later tries only look whether
        // the window has become active. The cast below relies on callers passing top-level
        // windows.
        script.add([window, raised = false]() mutable {
            wxWindow* w = window();
            if (!w || !w->IsShownOnScreen())
                return false;
            if (!raised) {
                w->Raise();
                raised = true;
            }
            return static_cast<wxTopLevelWindow*>(w)->IsActive();
        });
    }
    // Tab, until the focus is on `target` (at most a dozen presses).
    void tab_to(step_script& script, std::function<wxWindow*()> target) {
        // Each try looks at the focus first and presses Tab only if the target lacks it, so a
        // target that already has the focus gets no key. Returning false leaves the move to be
        // handled before the next look.
        script.add([this, target, presses = 0]() mutable {
            if (wxWindow::FindFocus() == target())
                return true;
            // Twelve presses go out, and the thirteenth miss records a failure. The step still
            // counts as done, so the script goes on to its end instead of waiting for the safety
            // timer.
            if (++presses > 12) {
                ADD_FAILURE() << "Tab never reached the control";
                return true;
            }
            press(WXK_TAB);
            return false;
        });
    }
    void key_step(step_script& script, int key) {
        script.then([this, key] { press(key); });
    }
};

class DialogKeys : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // No hover look on the buttons.
        wxUIActionSimulator().MouseMove(2, 1000);
        settle();
    }
    keyboard keys;
};

TEST_F(DialogKeys, ScheduleDialogEscapeReturnAndTabToTheSkinnedButtons) {
    enum target { NONE, TICK, CROSS };
    struct key_case {
        const char* name;
        target focus;  // where Tab goes first
        int key;
        int answer;
    };
    const key_case cases[] = {
        {"Escape", NONE, WXK_ESCAPE, wxID_CANCEL},
        {"Return", NONE, WXK_RETURN, wxID_OK},
        {"Tab to the tick, Space", TICK, WXK_SPACE, wxID_OK},
        {"Tab to the cross, Space", CROSS, WXK_SPACE, wxID_CANCEL},
        {"Tab to the cross, Return", CROSS, WXK_RETURN, wxID_CANCEL},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler_model model(2);
        scheduler_dialog dialog(owner, "Schedule Settings", model);
        dialog.table()->working_model().slots[5] = {1, 0, 1, 0, 0, 0};
        step_script script;
        keys.activate(script, [&] { return &dialog; });
        // Without a target the key goes to whatever has the focus when the dialog opens: Return
        // then confirms. Return on the focused cross cancels instead, so a focused button goes
        // before the dialog's default.
        if (c.focus != NONE)
            keys.tab_to(script, [&, c] { return c.focus == TICK ? dialog.confirm_button() : dialog.cancel_button(); });
        keys.key_step(script, c.key);
        EXPECT_EQ(run_modal(dialog, script), c.answer);
        EXPECT_EQ(model.slots[5], (c.answer == wxID_OK ? scheduler_slot{1, 0, 1, 0, 0, 0} : scheduler_slot{}));
    }
}

TEST_F(DialogKeys, FocusedSkinnedButtonShowsAFocusMark) {
    scheduler_model model(2);
    scheduler_dialog dialog(owner, "Schedule Settings", model);
    std::vector<std::uint32_t> unfocused, focused;
    step_script script;
    keys.activate(script, [&] { return &dialog; });
    // The focus is put on the tick first, so the first picture of the cross is certain to show it
    // unfocused.
    keys.tab_to(script, [&] { return dialog.confirm_button(); });
    script.then([&] { unfocused = screen_pixels(*dialog.cancel_button()); });
    keys.tab_to(script, [&] { return dialog.cancel_button(); });
    script.then([&] { focused = screen_pixels(*dialog.cancel_button()); });
    keys.key_step(script, WXK_ESCAPE);
    EXPECT_EQ(run_modal(dialog, script), wxID_CANCEL);
    ASSERT_FALSE(unfocused.empty());
    // Vectors of different length compare unequal, which would pass the last check without any
    // mark drawn. Equal sizes leave only the pixels to differ.
    ASSERT_EQ(unfocused.size(), focused.size());
    EXPECT_NE(unfocused, focused) << "the focused cross looks like the unfocused one";
}

// Return on a focused check box confirms the task as it is shown: GTK alone
// toggles the box, which turned a triggered task into "Always record".
TEST_F(DialogKeys, TaskDialogReturnConfirmsEscapeCancelsAndAButtonTakesItsOwnReturn) {
    struct key_case {
        const char* name;
        bool to_check_box;  // else Tab to the cancel button
        int key;
        int answer;
    };
    const key_case cases[] = {
        {"Return on the ticked check box", true, WXK_RETURN, wxID_OK},
        {"Escape", true, WXK_ESCAPE, wxID_CANCEL},
        {"Return on Cancel", false, WXK_RETURN, wxID_CANCEL},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The voice trigger is set, so the dialog opens on triggering and its first box is enabled
        // and can take the focus.
        scheduler_config_dialog dialog(owner, "OK", "Cancel", "Edit Task", {1, 1, 0, 0, 0, 0},
                                       DEFAULT_OFFERED_TRIGGERS);
        step_script script;
        keys.activate(script, [&] { return &dialog; });
        keys.tab_to(script, [&, c] { return c.to_check_box ? dialog.check_boxes()[0] : dialog.FindWindow(wxID_CANCEL); });
        keys.key_step(script, c.key);
        EXPECT_EQ(run_modal(dialog, script), c.answer);
        if (c.answer == wxID_OK) {
            EXPECT_EQ(dialog.value(), (scheduler_slot{1, 1, 0, 0, 0, 0})) << "the voice trigger is kept";
        }
        // The tick is still there at the confirm, and a cancel does not ask, so no warning may be
        // left open in any of the cases.
        EXPECT_EQ(shown_modal("Information"), nullptr);
    }
}

// The warning's OK has the focus: Return, Space and Escape each acknowledge
// it, and the task is made (it records always).
TEST_F(DialogKeys, WarningIsAcknowledgedFromTheKeyboard) {
    for (int key : {WXK_RETURN, WXK_SPACE, WXK_ESCAPE}) {
        SCOPED_TRACE(key);
        scheduler_config_dialog dialog(owner, "OK", "Cancel", "Edit Task", {1, 1, 0, 0, 0, 0},
                                       DEFAULT_OFFERED_TRIGGERS);
        // Filled by the activate step below. It is compared with null only, since the window it
        // points to has been closed by then.
        wxDialog* warning = nullptr;
        step_script script;
        keys.activate(script, [&] { return &dialog; });
        // The only tick taken away with Space, then Return: the warning.
        keys.tab_to(script, [&] { return dialog.check_boxes()[0]; });
        keys.key_step(script, WXK_SPACE);
        keys.key_step(script, WXK_RETURN);
        // The assignment also serves as the result: null until the warning is open, which makes
        // activate() try again, then the dialog to raise.
        keys.activate(script, [&] { return warning = shown_modal("Information"); });
        keys.key_step(script, key);
        // Escape ends the warning alone. The task dialog under it still answers wxID_OK, as the
        // Return before had confirmed it.
        EXPECT_EQ(run_modal(dialog, script), wxID_OK);
        EXPECT_NE(warning, nullptr);
        EXPECT_EQ(dialog.value(), (scheduler_slot{1, 0, 0, 0, 0, 0}));
    }
}

TEST(SchedulerDialogFactory, MakesADialogOnlyForAScheduleToEdit) {
    // No dialog is made without a model, nor for a model of kind 0. A null parent and a null
    // locale are accepted.
    EXPECT_EQ(make_scheduler_dialog(nullptr, "Schedule Settings", nullptr, nullptr), nullptr);
    scheduler_model none(0);
    EXPECT_EQ(make_scheduler_dialog(nullptr, "Schedule Settings", nullptr, &none), nullptr);
    scheduler_model model(2);
    wxDialog* dialog = make_scheduler_dialog(nullptr, "Schedule Settings", nullptr, &model);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dynamic_cast<scheduler_dialog*>(dialog), nullptr);
    // The factory hands out a heap object with no parent to delete it, so the caller has to
    // destroy it.
    dialog->Destroy();
}

}  // namespace
}  // namespace hvx::setup::testing
