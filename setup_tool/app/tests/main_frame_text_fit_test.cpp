// Every text of the window fits, in every language, on every page of every
// model in both settings modes: each caption lies wholly inside its control,
// each control inside its page (or the window), no two texts overlap, and
// every character has a glyph in an installed font (no boxes). Texts are measured with the controls' own fonts, after the product's
// catalogs have translated them.

#include "main_frame_fixture.h"

#include "setup_tool/app/language_setup.h"
#include "setup_tool/layout/placed_text.h"
#include "setup_tool/link/model_registry.h"
#include "setup_tool/pages/text_fitting.h"
#include "test_support/glyph_coverage.h"

#include <set>
#include <sstream>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/timectrl.h>

namespace hvx::setup::testing {
namespace {

const char* const LANGUAGES[] = {"en_US", "de_DE", "fr_FR", "zh_CN", "zh_TW"};
// The longest firmware text a recorder reports.
const char* const LONG_FIRMWARE = "V12.345.6789.AB";

std::string text_of(const wxString& s) { return std::string(s.utf8_str()); }

std::string rect_text(const wxRect& r) {
    std::ostringstream out;
    out << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
    return out.str();
}

class fit_report {
public:
    void set_where(std::string where) { where_ = std::move(where); }
    void add(const std::string& problem) {
        // One line per distinct fault; the same page is seen under several models.
        const std::string line = where_ + ": " + problem;
        if (seen_.insert(problem).second)
            lines_.push_back(line);
    }
    // Texts of one surface (a page, the banner) must not overlap.
    void check_no_overlap(const std::vector<placed_text>& texts) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                if (texts[i].box.Intersects(texts[j].box))
                    add("\"" + text_of(texts[i].text) + "\" " + rect_text(texts[i].box) + " overlaps \"" +
                        text_of(texts[j].text) + "\" " + rect_text(texts[j].box));
    }
    // A text of boxes measures like any other.
    void check_glyphs(const wxString& text) {
        if (const std::string problem = hvx::testing::glyph_problem(text_of(text)); !problem.empty())
            add("\"" + text_of(text) + "\": " + problem);
    }
    void check_inside(const placed_text& text, const wxRect& room, const std::string& room_name) {
        if (!room.Contains(text.box))
            add("\"" + text_of(text.text) + "\" " + rect_text(text.box) + " leaves " + room_name + " " +
                rect_text(room));
    }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::string where_;
    std::set<std::string> seen_;
    std::vector<std::string> lines_;
};

// The texts of a page's shown controls, in page coordinates; captions that do
// not fit their own control are reported on the way.
std::vector<placed_text> page_texts(layout_ScolledPanel* panel, fit_report& report) {
    std::vector<placed_text> texts;
    for (wxWindow* child : panel->GetChildren()) {
        if (!child->IsShown())
            continue;
        const wxRect rect = child->GetRect();
        wxString label;
        wxSize needed;
        wxRect box = rect;
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            label = text->GetLabelText();
            if (label.empty())
                continue;  // the focus sink
            needed = text_extent(text, label, text->GetFont());
            box = wxRect(rect.GetPosition(), needed);
        } else if (dynamic_cast<wxRadioButton*>(child) || dynamic_cast<wxCheckBox*>(child)) {
            label = wxControl::RemoveMnemonics(child->GetLabel());
            if (label.empty() && !child->IsThisEnabled())
                continue;  // the profiles' "no profile" button, never shown on the page
            child->InvalidateBestSize();
            needed = child->GetBestSize();
            if (!label.empty())
                needed.x = std::max(needed.x, text_extent(child, label, child->GetFont()).x);
        } else if (auto* link = dynamic_cast<wxGenericHyperlinkCtrl*>(child)) {
            label = link->GetLabel();
            needed = text_extent(link, label, link->GetFont());
        } else if (dynamic_cast<wxComboBox*>(child) || dynamic_cast<wxDatePickerCtrl*>(child) ||
                   dynamic_cast<wxTimePickerCtrl*>(child)) {
            if (auto* combo = dynamic_cast<wxComboBox*>(child))
                for (const wxString& item : combo->GetStrings())
                    report.check_glyphs(item);
            label = child->GetClassInfo()->GetClassName();
            needed = rect.GetSize();
        } else {
            continue;  // separators and other artwork
        }
        if (needed.x > rect.width || needed.y > rect.height)
            report.add("\"" + text_of(label) + "\" needs " + rect_text(wxRect(needed)) + ", its control is " +
                       rect_text(rect));
        report.check_glyphs(label);
        texts.push_back({label, box});
    }
    return texts;
}

class TextFit : public MainFrameTest {
protected:
    void open(const char* language, int mode) {
        auto* locale = new wxLocale;
        setup_language(*locale, language, HVX_CATALOG_DIR);
        frame = new wxMainFrame("HVX Cam Setup Tool", wxSize(660, 586), locale, mode, platform::current());
        frame->message_boxes().set_presenter([](int, wxMessageDialog&) { return int(wxID_OK); });
        frame->Show();
        run_event_loop_for(50ms);
    }
    void close() {
        frame->Destroy();
        frame = nullptr;
        run_event_loop_for(20ms);
    }
    // The window as it looks while a recorder of `model_type` is connected.
    void pretend_recorder(int model_type) {
        {
            std::lock_guard guard(frame->data_model().lock);
            frame->data_model().model_type = model_type;
        }
        frame->chrome().banner->set_model_text(wxString(std::wstring(display_name(model_type))));
        frame->chrome().banner->set_firmware_text(LONG_FIRMWARE);
    }
    void show(page_tab t) {
        click_tab(t);
        // The sync button takes its width on its next paint, then the row is laid out again.
        layout_SyncButton* button = frame->chrome().sync_button;
        run_event_loop_until([&] { return button->GetSize().x == button->width_for_caption(); }, 2s);
        run_event_loop_for(20ms);
    }

    void check_shown_page() {
        layout_Page& page = shown_page();
        layout_ScolledPanel* panel = page.panel();
        panel->scroll_to_position(0);
        const wxRect room(0, 0, panel->GetClientSize().x, std::max(panel->content_height(), panel->GetClientSize().y));
        std::vector<placed_text> texts = page_texts(panel, report);
        for (const placed_text& t : texts)
            report.check_inside(t, room, "the page");
        report.check_no_overlap(texts);
        // The page's own status texts on the strip.
        for (int state : {STATUS_DONE, STATUS_NOT_SYNCED, STATUS_CONNECTED, STATUS_DISCONNECTED, STATUS_NO_CARD}) {
            const int before = page.status_state();
            page.set_status(state);
            check_widget_texts(frame->chrome().status_strip, frame->chrome().status_strip->text_boxes());
            page.set_status(before);
        }
        check_chrome();
    }

    void check_widget_texts(wxWindow* widget, const std::vector<placed_text>& texts) {
        const wxRect room(wxPoint(0, 0), widget->GetSize());
        for (const placed_text& t : texts) {
            report.check_inside(t, room, "its widget");
            report.check_glyphs(t.text);
        }
        report.check_no_overlap(texts);
    }

    void check_chrome() {
        const main_frame_chrome& chrome = frame->chrome();
        check_widget_texts(chrome.banner, chrome.banner->text_boxes());
        check_widget_texts(chrome.sync_button, chrome.sync_button->text_boxes());
        for (layout_Tab* t : chrome.tabs)
            check_widget_texts(t, t->text_boxes());
        // Every piece of the window, the top row's border pieces among them, inside the window.
        const wxRect window(wxPoint(0, 0), frame->GetClientSize());
        for (wxWindow* child : frame->GetChildren())
            if (child->IsShown() && !child->IsTopLevel() && !window.Contains(child->GetRect()))
                report.add(text_of(child->GetClassInfo()->GetClassName()) + " " + rect_text(child->GetRect()) +
                           " leaves the window " + rect_text(window));
    }

    fit_report report;
};

TEST_F(TextFit, EveryTextFitsOnEveryPageOfEveryModelInEveryLanguage) {
    for (const char* language : LANGUAGES) {
        for (int mode : {SETTINGS_MODE_EXPRESS, SETTINGS_MODE_CUSTOM}) {
            open(language, mode);
            const std::string base = std::string(language) + (mode == SETTINGS_MODE_CUSTOM ? " custom" : " express");
            report.set_where(base + " date and time page");
            pretend_recorder(0);
            check_shown_page();
            show(TAB_OPTION);
            report.set_where(base + " option page");
            check_shown_page();
            for (int model = 0; model < MODEL_COUNT; ++model) {
                pretend_recorder(model);
                show(TAB_DATE_TIME);
                show(TAB_SETTINGS);
                report.set_where(base + " model " + std::to_string(model) + " page " +
                                 std::to_string(frame->current_page()));
                check_shown_page();
            }
            close();
        }
    }
    std::string all;
    for (const std::string& line : report.lines())
        all += line + "\n";
    EXPECT_TRUE(report.lines().empty()) << report.lines().size() << " texts do not fit:\n" << all;
}

}  // namespace
}  // namespace hvx::setup::testing
