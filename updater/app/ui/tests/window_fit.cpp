/*
 * Measures a live wx window tree and returns one line for each text or control that does not fit.
 * TextFitProblems runs a Checker over the tree: Window picks a measuring method by the control's
 * class, tests the control's place in its parent and among its siblings, then descends into the
 * children. The Checker's findings go through Problem into the vector that TextFitProblems
 * returns. Sizes are read as they stand, so the layout must be done before the call.
 * TableTextProblems is a separate comparison with the string table, and Describe joins either list
 * for a test's output.
 */
#include "updater/app/ui/tests/window_fit.h"

#include "updater/app/kv_resource.h"

#include "test_support/glyph_coverage.h"

#include <wx/anybutton.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <sstream>

namespace hvx::updater::testing {

namespace {

// Room a list column keeps beside its text (GTK's cell padding and the
// header's sort arrow area).
constexpr int kColumnPadding = 8;
// A drop-down's arrow and frame, beside the widest item.
constexpr int kChoiceChrome = 28;

// The tests search for this prefix, such as "id 101 wxStaticText". The class comes from wx's
// run-time class info, so a derived class without its own info goes by its base's name.
std::string Name(wxWindow& w) {
    std::ostringstream out;
    out << "id " << w.GetId() << " " << wxString(w.GetClassInfo()->GetClassName()).utf8_string();
    return out.str();
}

std::string Utf8(const wxString& s) { return s.utf8_string(); }

wxString LabelText(wxWindow& w) { return wxControl::RemoveMnemonics(w.GetLabel()); }

// Width and height of `text` drawn with `w`'s font, line by line.
wxSize Extent(wxWindow& w, const wxString& text) {
    // The '\0' turns off wxSplit's escape character, which is a backslash by default and would
    // alter a text that holds one.
    wxSize total(0, 0);
    for (wxString line : wxSplit(text, '\n', '\0')) {
        // A tab counts as eight blanks wherever it stands, so its width is an estimate.
        line.Replace("\t", "        ");
        // An empty line is measured as a blank so that it still adds its height: "A\n\nB" counts
        // as three rows.
        wxSize e = w.GetTextExtent(line.empty() ? wxString(" ") : line);
        total.x = std::max(total.x, e.x);
        total.y += e.y;
    }
    return total;
}

// Keeps references only, so the options and the output vector must outlive it.
class Checker {
public:
    Checker(const FitOptions& options, std::vector<std::string>& out) : options_(options), out_(out) {}

    void Window(wxWindow& w) {
        // Returning here skips the children as well, so nothing inside a hidden panel is measured.
        if (!w.IsShown())
            return;
        // The first matching class decides. A control of no listed class, such as a panel, an
        // editable field or a multi-line one, gets no text check but still goes through the place
        // checks below.
        if (auto* label = dynamic_cast<wxStaticText*>(&w))
            Static(*label);
        else if (auto* box = dynamic_cast<wxStaticBox*>(&w))
            Box(*box);
        else if (dynamic_cast<wxAnyButton*>(&w) || dynamic_cast<wxCheckBox*>(&w) || dynamic_cast<wxRadioButton*>(&w))
            Labelled(w);
        else if (auto* list = dynamic_cast<wxListCtrl*>(&w))
            List(*list);
        else if (auto* choice = dynamic_cast<wxChoice*>(&w))
            Items(w, choice->GetStrings());
        else if (auto* combo = dynamic_cast<wxComboBox*>(&w))
            Items(w, combo->GetStrings());
        else if (auto* field = dynamic_cast<wxTextCtrl*>(&w); field && !field->IsEditable() && !field->IsMultiLine())
            Text(w, field->GetValue(), field->GetClientSize().x - 4, "value");

        // A top-level window lies on the screen, not in a parent's client area, and may have no
        // parent for InsideParent to ask.
        if (!w.IsTopLevel())
            InsideParent(w);
        Siblings(w);
        // A dialog owned by this window is in its child list too; being top-level, it is left out
        // of the walk.
        for (wxWindow* child : w.GetChildren())
            if (!child->IsTopLevel())
                Window(*child);
    }

private:
    void Problem(wxWindow& w, const std::string& what) { out_.push_back(Name(w) + ": " + what); }

    // A text of boxes measures like any other: its glyphs are checked apart.
    void Glyphs(wxWindow& w, const wxString& text) {
        if (const std::string problem = hvx::testing::glyph_problem(Utf8(text)); !problem.empty())
            Problem(w, "\"" + Utf8(text) + "\": " + problem);
    }

    // Tests glyphs and width, not height, so one text can add two lines. The caller has already
    // taken its padding off `width`; if that leaves zero or less, any text with a width is
    // reported.
    void Text(wxWindow& w, const wxString& text, int width, const char* what) {
        if (text.empty())
            return;
        Glyphs(w, text);
        const wxSize e = Extent(w, text);
        if (e.x > width)
            Problem(w, std::string(what) + " \"" + Utf8(text) + "\" needs " + std::to_string(e.x) + " px, has " +
                           std::to_string(width));
    }

    // A label shows whole when each of its lines (a wrap added line breaks)
    // fits the control's width and all of them its height.
    void Static(wxStaticText& label) {
        const wxString text = label.GetLabelText();
        if (text.empty())
            return;
        Glyphs(label, text);
        // Three rows of 17 px need 51 px of height, so a wrapped label only one row high is
        // reported even when its width is enough.
        const wxSize size = label.GetSize(), e = Extent(label, text);
        if (e.x > size.x || e.y > size.y)
            Problem(label, "label \"" + Utf8(text) + "\" needs " + std::to_string(e.x) + "x" + std::to_string(e.y) +
                               ", has " + std::to_string(size.x) + "x" + std::to_string(size.y));
    }

    // A group's caption sits on its frame, indented by about a character.
    void Box(wxStaticBox& box) {
        // One average character is taken off at each end: a 60 px frame with 8 px characters
        // leaves 44 px for the caption.
        Text(box, box.GetLabelText(), box.GetSize().x - 2 * box.GetCharWidth(), "caption");
    }

    // Buttons and check boxes: GTK's own idea of their size (text, the box
    // or the button's frame) must fit what they got.
    void Labelled(wxWindow& w) {
        // wx caches the best size; dropping it makes the next call measure the current label and
        // font.
        w.InvalidateBestSize();
        const wxSize best = w.GetBestSize(), size = w.GetSize();
        if (best.x > size.x || best.y > size.y)
            Problem(w, "\"" + Utf8(LabelText(w)) + "\" needs " + std::to_string(best.x) + "x" +
                           std::to_string(best.y) + ", has " + std::to_string(size.x) + "x" + std::to_string(size.y));
        // This adds the glyph check, and a further line when even the bare text is wider than the
        // control.
        Text(w, LabelText(w), size.x, "label");
    }

    void List(wxListCtrl& list) {
        // The other views have no columns to measure.
        if (!list.InReportView())
            return;
        for (int c = 0; c < list.GetColumnCount(); ++c) {
            wxListItem column;
            // The mask tells GetColumn which part of the item is wanted, here the title.
            column.SetMask(wxLIST_MASK_TEXT);
            list.GetColumn(c, column);
            const int width = list.GetColumnWidth(c) - kColumnPadding;
            const std::string where = "column " + std::to_string(c);
            // The temporary string behind c_str() lives until the call returns, which is as long
            // as Text needs it.
            Text(list, column.GetText(), width, (where + " title").c_str());
            // Only the cells are exempt: the title was checked above. Exempt cells skip the glyph
            // check too.
            if (options_.cutCells.count({list.GetId(), c}))
                continue;
            for (long row = 0; row < list.GetItemCount(); ++row)
                Text(list, list.GetItemText(row, c), width, (where + " row " + std::to_string(row)).c_str());
        }
    }

    // Goes through all the items, not just the selected one, since each can become the one shown.
    // A 60 px control leaves 32 px for an item.
    void Items(wxWindow& w, const wxArrayString& items) {
        for (const wxString& item : items)
            Text(w, item, w.GetSize().x - kChoiceChrome, "item");
    }

    void InsideParent(wxWindow& w) {
        const wxSize room = w.GetParent()->GetClientSize();
        const wxRect r = w.GetRect();
        // GetRight and GetBottom give the last pixel inside the rectangle, hence >=: a control at
        // 0 that is 100 px wide ends at 99 and just fits a room of 100.
        if (r.x < 0 || r.y < 0 || r.GetRight() >= room.x || r.GetBottom() >= room.y)
            Problem(w, "lies at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
                           "x" + std::to_string(r.height) + " outside its parent's " + std::to_string(room.x) + "x" +
                           std::to_string(room.y));
    }

    // Two shown controls of one parent may not overlap, except a group
    // frame and what it encloses.
    void Siblings(wxWindow& w) {
        if (w.IsTopLevel() || !w.GetParent())
            return;
        const wxRect mine = w.GetRect();
        for (wxWindow* other : w.GetParent()->GetChildren()) {
            if (other == &w || !other->IsShown() || other->IsTopLevel())
                continue;
            // The control with the lower id reports the pair, and the lower address decides
            // between equal ids. With 110 over 111, the visit to 110 reports and the visit to 111
            // skips.
            if (other->GetId() < w.GetId() || (other->GetId() == w.GetId() && other < &w))
                continue;  // each pair once
            const wxRect theirs = other->GetRect();
            if (!mine.Intersects(theirs))
                continue;
            // A control that sticks out of the frame is not contained and is still reported.
            if (dynamic_cast<wxStaticBox*>(&w) && mine.Contains(theirs))
                continue;
            if (dynamic_cast<wxStaticBox*>(other) && theirs.Contains(mine))
                continue;
            Problem(w, "overlaps " + Name(*other));
        }
    }

    const FitOptions& options_;
    std::vector<std::string>& out_;
};

wxString WithoutMnemonics(const std::string& text) {
    return wxControl::RemoveMnemonics(wxString::FromUTF8(text));
}

}  // namespace

std::vector<std::string> TextFitProblems(wxWindow& top, const FitOptions& options) {
    std::vector<std::string> problems;
    Checker(options, problems).Window(top);
    // The title gets only the glyph check; its width is not measured.
    if (auto* window = dynamic_cast<wxTopLevelWindow*>(&top))
        if (const std::string problem = hvx::testing::glyph_problem(Utf8(window->GetTitle())); !problem.empty())
            problems.push_back(Name(top) + ": title \"" + Utf8(window->GetTitle()) + "\": " + problem);
    // Compares sizes, not positions, with the display's area left free by panels and task bars.
    if (top.IsTopLevel()) {
        const wxRect screen = wxDisplay(&top).GetClientArea();
        if (top.GetSize().x > screen.width || top.GetSize().y > screen.height)
            problems.push_back(Name(top) + ": larger than the screen");
    }
    return problems;
}

// In a static text every line break becomes a space, whether a wrap or the text itself put it
// there. Other controls keep theirs.
std::string ShownText(wxWindow& control) {
    wxString text = LabelText(control);
    // A wrap breaks a line at a space, which it replaces.
    if (dynamic_cast<wxStaticText*>(&control))
        text.Replace("\n", " ");
    return Utf8(text);
}

std::vector<std::string> TableTextProblems(wxWindow& top, CKvResource& resource,
                                           const std::vector<std::pair<int, int>>& controls) {
    std::vector<std::string> problems;
    for (auto [controlId, stringId] : controls) {
        std::string table;
        // Any result but 0 counts as a failed load, and the control is then not looked up, so each
        // pair adds at most one line.
        if (resource.LoadString(stringId, table) != 0) {
            problems.push_back("string " + std::to_string(stringId) + " is not in the table");
            continue;
        }
        wxWindow* control = top.FindWindow(controlId);
        if (!control) {
            problems.push_back("id " + std::to_string(controlId) + " is missing");
            continue;
        }
        const std::string wanted = Utf8(WithoutMnemonics(table));
        std::string shown = ShownText(*control);
        if (dynamic_cast<wxStaticText*>(control)) {
            // Compare against the table text with its own breaks as spaces.
            std::string flat = wanted;
            for (char& c : flat)
                if (c == '\n')
                    c = ' ';
            if (shown == flat)
                continue;
        }
        // A label that failed the comparison above is unequal here too: `shown` holds no line
        // breaks, so it can match `wanted` only if that has none, and then `flat` was the same
        // text.
        if (shown != wanted)
            problems.push_back(Name(*control) + ": shows \"" + shown + "\", the table has \"" + wanted + "\" (" +
                               std::to_string(stringId) + ")");
    }
    return problems;
}

// Each line starts with its own break, so the message begins below the test's output, and an empty
// list gives an empty string that a test can compare with.
std::string Describe(const std::vector<std::string>& problems) {
    std::string out;
    for (const std::string& p : problems)
        out += "\n  " + p;
    return out;
}

}  // namespace hvx::updater::testing
