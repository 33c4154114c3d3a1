// The schedule windows in every language with the product's catalogs: day
// names inside their columns, time labels inside the time column, the
// legend inside its panel without overlaps, task-dialog captions inside the
// group box, button captions inside their buttons, and every character of
// every text with a glyph in an installed font (no boxes). With
// HVX_SCREENSHOT_DIR set, the shown dialogs are also saved as pictures there
// (setup_tool/scheduler/tools/make_screenshots.sh).

#include "setup_tool/layout/layout_ImgButton.h"
#include "setup_tool/scheduler/scheduler_config_dialog.h"
#include "setup_tool/scheduler/scheduler_config_warning.h"
#include "setup_tool/scheduler/scheduler_dialog.h"
#include "setup_tool/scheduler/scheduler_table.h"
#include "setup_tool/scheduler/tests/ui/scheduler_ui_support.h"
#include "setup_tool/scheduler/tests/ui/screen_pixels.h"
#include "test_support/glyph_coverage.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <wx/image.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace hvx::setup::testing {
namespace {

// One test parameter. `code` is at once the language looked up in wx, the name of the catalog to
// load, and part of the test and picture names.
struct language {
    const char* code;
    const char* sunday;  // proves the catalog is in use
};

// Each test runs once per language. The locale is installed before the test body, because `_()`
// translates at the moment a dialog is built, so the body's dialogs already get their translated
// texts.
class SchedulerTextFit : public ::testing::TestWithParam<language> {
protected:
    // English loads no catalog: `_()` then returns the source strings themselves. For the others
    // the order matters: `Init` sets the language that `AddCatalog` looks up, and the path prefix
    // must be known before the catalog is searched.
    void SetUp() override {
        locale = std::make_unique<wxLocale>();
        if (std::string(GetParam().code) != "en") {
            const wxLanguageInfo* info = wxLocale::FindLanguageInfo(GetParam().code);
            ASSERT_NE(info, nullptr);
            {
                wxLogNull quiet;  // the system locale may be missing; the catalog is what counts
                // Flags 0 leave out wxLOCALE_LOAD_DEFAULT, so wx's own catalog is not loaded. The
                // result is ignored because a missing system locale must not fail the test;
                // `AddCatalog` below decides.
                locale->Init(info->Language, 0);
            }
            wxLocale::AddCatalogLookupPathPrefix(HVX_CATALOG_DIR);
            ASSERT_TRUE(locale->AddCatalog(GetParam().code));
        }
    }
    // Destroying the wxLocale puts the previous one back, so no language leaks into the next test.
    void TearDown() override { locale.reset(); }

    std::unique_ptr<wxLocale> locale;
};

// The static texts directly on `panel`, left to right.
std::vector<wxWindow*> children_by_x(wxWindow* panel) {
    // Copies the child pointers whatever their class, so sorting leaves the panel's own list, and
    // its ownership of the children, untouched.
    std::vector<wxWindow*> children(panel->GetChildren().begin(), panel->GetChildren().end());
    std::sort(children.begin(), children.end(),
              [](wxWindow* a, wxWindow* b) { return a->GetPosition().x < b->GetPosition().x; });
    return children;
}

// Width of the longest line of a static text in its own font.
int text_width(wxWindow* w) {
    int widest = 0;
    // The escape character '\0' turns escaping off, so a backslash in a label stays an ordinary
    // character. An empty label yields width 0, which the day-name check uses to catch missing
    // names.
    for (const wxString& line : wxSplit(w->GetLabel(), '\n', '\0')) {
        int width = 0, height = 0;
        const wxFont font = w->GetFont();
        w->GetTextExtent(line, &width, &height, nullptr, nullptr, &font);
        widest = std::max(widest, width);
    }
    return widest;
}

// Every text `window` and its children show, the skinned buttons' captions
// and the title among them, that has characters without a glyph.
void collect_glyph_problems(wxWindow* window, std::vector<std::string>& out) {
    // The label is the default; a skinned button's caption or a top-level window's title replaces
    // it. The walk is depth first, so problems come out parent before child.
    wxString text = window->GetLabel();
    if (auto* button = dynamic_cast<layout_ImgButton*>(window))
        text = button->caption();
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window))
        text = top->GetTitle();
    if (const std::string problem = hvx::testing::glyph_problem(text.utf8_string()); !problem.empty())
        out.push_back("\"" + text.utf8_string() + "\": " + problem);
    for (wxWindow* child : window->GetChildren())
        collect_glyph_problems(child, out);
}

// Joins the problems one per line. An empty result means none was found, so a test can compare
// with "" and a failure prints the whole list.
std::string glyph_problems(wxWindow* window) {
    std::vector<std::string> problems;
    collect_glyph_problems(window, problems);
    std::string all;
    for (const std::string& p : problems)
        all += p + "\n";
    return all;
}

TEST_P(SchedulerTextFit, ScheduleDialogTextsFitTheirColumnsAndTheLegend) {
    // The two kinds differ in the legend: kind 3 has one more pair of items than kind 2.
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        scheduler_model model(kind);
        model.offered_triggers.pir = 1;
        scheduler_dialog dialog(nullptr, _("Schedule Settings"), model);
        wxWindow* table = dialog.table();
        const int table_left = table->GetPosition().x;

        // The panels in the dialog, top to bottom: bar strips, header, time column, legend.
        wxWindow* header = nullptr;
        wxWindow* column = nullptr;
        wxWindow* legend = nullptr;
        // The panels are recognised by exact size, so a change to the layout has to be repeated
        // here. The widths belong together: 80 for the time column plus 7 days of 100 give 780. A
        // panel that is not found stays null and stops the test at the assertion below.
        for (wxWindow* child : dialog.GetChildren()) {
            if (child == table || dynamic_cast<wxStaticBitmap*>(child))
                continue;
            if (child->GetSize() == wxSize(780, 35))
                header = child;
            else if (child->GetSize() == wxSize(80, 480))
                column = child;
            else if (child->GetSize() == wxSize(780, 50))
                legend = child;
        }
        ASSERT_TRUE(header && column && legend);

        std::vector<wxWindow*> days = children_by_x(header);
        ASSERT_EQ(days.size(), 7u);
        // Sunday comes first; an untranslated name here means the catalog was not used, and the
        // fit checks would only have measured English.
        EXPECT_EQ(days[0]->GetLabel(), wxString::FromUTF8(GetParam().sunday));
        for (int d = 0; d < 7; ++d) {
            SCOPED_TRACE(days[std::size_t(d)]->GetLabel());
            // The rectangle is relative to the header while `table_left` is relative to the
            // dialog, so the comparison relies on the header starting at the dialog's left edge.
            // `GetRight` is the last pixel inside: with `table_left` at 80, day 2 must lie within
            // 280 to 379.
            const wxRect r = days[std::size_t(d)]->GetRect();
            EXPECT_GE(text_width(days[std::size_t(d)]), 1);
            EXPECT_LE(text_width(days[std::size_t(d)]), r.width);
            EXPECT_GE(r.x, table_left + 100 * d);
            EXPECT_LE(r.GetRight(), table_left + 100 * d + 99);
        }
        for (wxWindow* label : column->GetChildren()) {
            const wxRect r = label->GetRect();
            EXPECT_GE(r.x, 0) << label->GetLabel();
            // In the 80 pixel column this keeps at least 7 pixels, 73 to 79, free to the right of
            // each label.
            EXPECT_LE(r.GetRight(), 72) << label->GetLabel();
            EXPECT_LE(text_width(label), r.width);
        }

        std::vector<wxWindow*> items = children_by_x(legend);
        // Gives 3 + 2 * 3 = 9 items for kind 2 and 3 + 2 * 4 = 11 for kind 3. A wrong count does
        // not end the test; the loop goes by the real size.
        EXPECT_EQ(items.size(), std::size_t(3 + 2 * (kind == 3 ? 4 : 3)));
        for (std::size_t k = 0; k < items.size(); ++k) {
            const wxRect r = items[k]->GetRect();
            SCOPED_TRACE(items[k]->GetLabel());
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.GetBottom(), 49);
            EXPECT_LE(r.GetRight(), 779);
            if (dynamic_cast<wxStaticText*>(items[k])) {
                EXPECT_LE(text_width(items[k]), r.width);
            }
            if (k > 0) {
                // Sorted by x, so comparing neighbours is enough. Items may touch but not share a
                // pixel: one ending at 99 allows the next to start at 100.
                EXPECT_LT(items[k - 1]->GetRect().GetRight(), r.x);
            }
        }

        // The bar's buttons lie inside their strip, the bar keeps 780 pixels.
        wxWindow* strip = dialog.cancel_button()->GetParent();
        EXPECT_LE(dialog.cancel_button()->GetRect().GetRight(), strip->GetSize().x - 1) << dialog.cancel_button()->caption();
        EXPECT_EQ(strip->GetRect().GetRight(), 779);
        EXPECT_LT(dialog.confirm_button()->GetRect().GetRight(), dialog.cancel_button()->GetPosition().x);
        EXPECT_EQ(glyph_problems(&dialog), "");
    }
}

TEST_P(SchedulerTextFit, TaskDialogAndWarningCaptionsFit) {
    // The frame lives on the heap and is ended with `Destroy`, while the dialogs are on the stack.
    // The inner scopes end each dialog before its parent, which would otherwise delete a stack
    // object.
    wxFrame* owner = new wxFrame(nullptr, wxID_ANY, "owner");
    {
        scheduler_config_dialog dialog(owner, _("Create"), _("Cancel"), _("Create Task"), {1, 0, 0, 0, 0, 0},
                                       {1, 1, 1, 1, 1, 0});
        wxStaticBox* box = nullptr;
        for (wxWindow* child : dialog.panel()->GetChildren())
            if (auto* b = dynamic_cast<wxStaticBox*>(child))
                box = b;
        ASSERT_NE(box, nullptr);
        // Positions are relative to the parent, so the checks against this rectangle rely on the
        // controls sharing the box's parent.
        const wxRect inside = box->GetRect();
        for (wxWindow* w : std::vector<wxWindow*>{dialog.always_button(), dialog.triggering_button()}) {
            SCOPED_TRACE(w->GetLabel());
            EXPECT_LE(w->GetRect().GetRight(), inside.GetRight());
            // The caption in the control's own font, after the round indicator.
            EXPECT_LE(text_width(w) + 16, w->GetSize().x);
        }
        ASSERT_EQ(dialog.labels().size(), 4u);
        for (wxStaticText* label : dialog.labels()) {
            SCOPED_TRACE(label->GetLabel());
            EXPECT_LE(label->GetRect().GetRight(), inside.GetRight());
            EXPECT_LE(text_width(label), label->GetSize().x);
        }
        // The buttons are found by their standard ids, which the dialog must keep. A caption of 60
        // pixels needs a button of at least 68.
        for (int id : {wxID_OK, wxID_CANCEL}) {
            wxWindow* button = dialog.FindWindow(id);
            EXPECT_LE(text_width(button) + 8, button->GetSize().x) << button->GetLabel();
        }
        EXPECT_EQ(glyph_problems(&dialog), "");
    }
    {
        scheduler_config_warning warning(owner);
        for (wxWindow* panel : warning.GetChildren())
            for (wxWindow* w : panel->GetChildren())
                EXPECT_LE(w->GetRect().GetRight(), panel->GetSize().x) << w->GetLabel();
        EXPECT_EQ(glyph_problems(&warning), "");
    }
    owner->Destroy();
}

// Shows `dialog` and saves what the X server shows of it as a PNG.
void save_picture(wxDialog& dialog, const std::filesystem::path& file) {
    // `Show` rather than `ShowModal`, so that control returns here and the event loop can be run
    // until the window is on screen.
    dialog.Show();
    ASSERT_TRUE(run_event_loop_until([&] { return dialog.IsShownOnScreen(); }, 60s));
    run_event_loop_for(500ms);  // painted
    const std::vector<std::uint32_t> pixels = screen_pixels(dialog);
    const wxSize size = dialog.GetScreenRect().GetSize();
    // Also catches the empty result of a failed screen read, and guarantees that the index
    // computed in the loop stays in range. A failed assertion leaves only this function; the
    // calling test goes on.
    ASSERT_EQ(pixels.size(), std::size_t(size.x) * std::size_t(size.y));
    wxImage picture(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            // Pixels are stored row by row; 0x336699 splits into red 0x33, green 0x66 and blue
            // 0x99.
            const std::uint32_t p = pixels[std::size_t(y) * std::size_t(size.x) + std::size_t(x)];
            picture.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    // Handlers are global to the process, so the PNG one is added only if no earlier picture has
    // done so.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(picture.SaveFile(file.string(), wxBITMAP_TYPE_PNG)) << file;
    dialog.Hide();
}

TEST_P(SchedulerTextFit, PicturesOfBothDialogs) {
    const char* folder = std::getenv("HVX_SCREENSHOT_DIR");
    // An unset and an empty variable both skip the test before any window is made.
    if (!folder || !*folder)
        GTEST_SKIP() << "set HVX_SCREENSHOT_DIR to write the pictures";
    const std::filesystem::path out(folder);
    std::filesystem::create_directories(out);
    const std::string code = GetParam().code;

    // A week with a morning task on weekdays and a triggered evening task.
    scheduler_model model(2);
    model.offered_triggers.pir = 1;
    // Eight slots per day, Sunday being day 0: days 1 to 5 give the indexes 10, 18, 26, 34 and 42.
    for (int day = 1; day <= 5; ++day)
        model.slots[std::size_t(day * 8 + 2)] = {1, 0, 0, 0, 0, 0};
    // Slots 6 and 7 are the last two of day 0 and slot 8 is the first of day 1, so this task runs
    // across the day boundary.
    for (int slot : {6, 7, 8})
        model.slots[std::size_t(slot)] = {1, 1, 0, 1, 0, 0};
    scheduler_dialog schedule(nullptr, _("Schedule Settings"), model);
    save_picture(schedule, out / ("schedule-" + code + ".png"));

    wxFrame* owner = new wxFrame(nullptr, wxID_ANY, "owner");
    {
        scheduler_config_dialog task(owner, _("OK"), _("Cancel"), _("Edit Task"), {1, 1, 0, 1, 0, 0},
                                     {1, 1, 1, 1, 1, 0});
        save_picture(task, out / ("schedule-task-" + code + ".png"));
    }
    owner->Destroy();
}

// The name generator may return only letters, digits and underscores, so codes are written like
// de_DE. A new language needs a catalog named after its code and that catalog's exact word for
// Sunday.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, SchedulerTextFit,
                         ::testing::Values(language{"en", "Sunday"}, language{"de_DE", "Sonntag"},
                                           language{"fr_FR", "Dimanche"}, language{"zh_CN", "星期日"},
                                           language{"zh_TW", "星期日"}),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace hvx::setup::testing
