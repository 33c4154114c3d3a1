// The fit checker itself: on a small window with known faults it names each
// cut or overlapping text and each text drawn in boxes, and passes the same controls laid out properly
// (a wrapped label included).

#include "test_support/wx_test_support.h"
#include "updater/app/ui/tests/ui_test_support.h"
#include "updater/app/ui/tests/window_fit.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

using namespace hvx::updater::testing;

namespace {

const char* kSentence = "Please connect the player to a USB port of this computer and wait";

// True if at least one line contains `what`; an empty list gives false.
bool Names(const std::vector<std::string>& problems, const std::string& what) {
    for (const std::string& p : problems)
        if (p.find(what) != std::string::npos)
            return true;
    return false;
}

// A shown 600x400 frame whose only child is a panel, which wx stretches over the client area. The
// controls made on the panel belong to it, so the tests create them with new and do not delete
// them.
struct Fixture {
    Fixture() : frame(new wxFrame(nullptr, wxID_ANY, "fit", wxPoint(0, 0), wxSize(600, 400))) {
        panel = new wxPanel(frame);
        frame->Show();
    }
    // Destroy takes the panel and its controls along; wx may put off the deletion until the event
    // loop runs.
    ~Fixture() { frame->Destroy(); }
    std::vector<std::string> Problems(const FitOptions& options = {}) {
        // Lets pending show and size events be handled first, since the checker reads sizes as
        // they stand.
        hvx::testing::run_event_loop_for(std::chrono::milliseconds(50));
        // The panel is passed, not the frame, so the title and screen checks do not run here.
        return TextFitProblems(*panel, options);
    }
    wxFrame* frame;
    wxPanel* panel;
};

TEST(WindowFit, NamesEachCutText) {
    // `expected` must begin with "id", the number and a blank, because the loop below cuts the
    // control's name out of it.
    struct Case {
        const char* name;
        std::function<void(wxPanel*)> make;
        std::string expected;  // part of the one problem line
    };
    const std::vector<Case> cases = {
        {"label narrower than its text",
         [](wxPanel* p) { new wxStaticText(p, 101, kSentence, wxPoint(5, 5), wxSize(80, 20), wxST_NO_AUTORESIZE); },
         "id 101 wxStaticText: label"},
        {"wrapped label with too few rows",
         [](wxPanel* p) {
             auto* label = new wxStaticText(p, 102, kSentence, wxPoint(5, 5));
             // Wrap breaks the text and resizes the label to its rows. The next line keeps that
             // width and cuts the height to one row, so the height is what fails.
             label->Wrap(150);
             label->SetSize(label->GetSize().x, label->GetCharHeight());
         },
         "id 102 wxStaticText"},
        {"button narrower than its caption",
         [](wxPanel* p) { new wxButton(p, 103, "Format Data Area", wxPoint(5, 5), wxSize(40, -1)); },
         "id 103 wxButton"},
        {"check box cut",
         [](wxPanel* p) { new wxCheckBox(p, 104, "Full Media Erase", wxPoint(5, 5), wxSize(50, -1)); },
         "id 104 wxCheckBox"},
        {"group caption wider than its frame",
         [](wxPanel* p) { new wxStaticBox(p, 105, "Upgrade firmware version", wxPoint(5, 5), wxSize(60, 60)); },
         "id 105 wxStaticBox: caption"},
        {"list column narrower than its title",
         [](wxPanel* p) {
             auto* list = new wxListCtrl(p, 106, wxPoint(5, 5), wxSize(300, 100), wxLC_REPORT);
             // Of these 30 px the checker leaves 22 for the title, after its column padding.
             list->InsertColumn(0, "Description", wxLIST_FORMAT_LEFT, 30);
         },
         "id 106 wxListCtrl: column 0 title"},
        {"list cell wider than its column",
         [](wxPanel* p) {
             auto* list = new wxListCtrl(p, 107, wxPoint(5, 5), wxSize(300, 100), wxLC_REPORT);
             // Of 40 px, 32 are left for text: enough for the title "V" but not for the cell's
             // eleven characters, so the fault lies in row 0.
             list->InsertColumn(0, "V", wxLIST_FORMAT_LEFT, 40);
             list->InsertItem(0, "001.002.003");
         },
         "id 107 wxListCtrl: column 0 row 0"},
        {"choice item wider than the choice",
         [](wxPanel* p) {
             // The count of 3 passed below must match this array. Each item has 32 px, the 60 px
             // of the control less the drop-down's share.
             wxString items[] = {"English", wxString::FromUTF8("中文(简体)"), "Deutsch (Deutschland)"};
             new wxChoice(p, 108, wxPoint(5, 5), wxSize(60, -1), 3, items);
         },
         "id 108 wxChoice: item"},
        {"read-only field narrower than its value",
         [](wxPanel* p) {
             // The checker measures only read-only single-line fields, so without wxTE_READONLY
             // this one would not be reported.
             new wxTextCtrl(p, 112, "Please connect device", wxPoint(5, 5), wxSize(60, -1), wxTE_READONLY);
         },
         "id 112 wxTextCtrl: value"},
        {"control outside its parent",
         [](wxPanel* p) { new wxStaticText(p, 109, "Ready", wxPoint(580, 5)); }, "id 109 wxStaticText: lies at"},
        {"label with a character no installed font has (drawn as a box)",
         [](wxPanel* p) { new wxStaticText(p, 113, wxString::FromUTF8("Ready \xF4\x8F\xBF\xBD"), wxPoint(5, 5)); },
         "id 113 wxStaticText: \"Ready \xF4\x8F\xBF\xBD\": no glyph for U+10FFFD"},
        {"two labels over each other",
         [](wxPanel* p) {
             // The lower id reports an overlap, so the line names 110 first. Swapping the two ids
             // would break the expected text.
             new wxStaticText(p, 110, "Mode:", wxPoint(5, 5));
             new wxStaticText(p, 111, "Capacity:", wxPoint(15, 8));
         },
         "id 110 wxStaticText: overlaps id 111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that controls of an earlier case cannot overlap this
        // one's.
        Fixture f;
        c.make(f.panel);
        const auto problems = f.Problems();
        EXPECT_TRUE(Names(problems, c.expected)) << Describe(problems);
        // Only the faulty control is named (a cut control may fail more than one check).
        const std::string control = c.expected.substr(0, c.expected.find(' ', 3));
        // The search from position 3 skips the blank after "id", so "id 101 wxStaticText: label"
        // is cut to "id 101". The blank added here keeps "id 10" from matching "id 101", and rfind
        // with position 0 tests only the start of the line.
        for (const std::string& p : problems)
            EXPECT_EQ(p.rfind(control + " ", 0), 0u) << p;
    }
}

TEST(WindowFit, PassesControlsThatShowTheirTexts) {
    Fixture f;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* wrapped = new wxStaticText(f.panel, 201, kSentence);
    // Wrapping before the label joins the sizer lets the sizer reserve the height of all its rows.
    wrapped->Wrap(200);
    sizer->Add(wrapped, 0, wxALL, 5);
    sizer->Add(new wxButton(f.panel, 202, "Format Data Area"), 0, wxALL, 5);
    sizer->Add(new wxCheckBox(f.panel, 203, "Full Media Erase"), 0, wxALL, 5);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, f.panel, "Upgrade firmware version");
    // The label's parent is the box, not the panel, so the two are not siblings in the overlap
    // check.
    box->Add(new wxStaticText(box->GetStaticBox(), 204, "001.002.003"), 0, wxALL, 5);
    box->SetMinSize(wxSize(300, -1));  // a group is as wide as its content, not its caption
    sizer->Add(box, 0, wxALL, 5);
    auto* list = new wxListCtrl(f.panel, 205, wxDefaultPosition, wxSize(400, 80), wxLC_REPORT);
    list->InsertColumn(0, "Description", wxLIST_FORMAT_LEFT, 150);
    // Leaves 112 px for text, enough for the title but too little for the path set in row 0 below.
    list->InsertColumn(1, "Filename", wxLIST_FORMAT_LEFT, 120);
    list->InsertItem(0, "Firmware Img 1");
    list->SetItem(0, 1, "/a/rather/long/folder/name/firmware.sb");
    sizer->Add(list, 0, wxALL, 5);
    f.panel->SetSizer(sizer);
    // SetSizer alone moves nothing; this call gives the controls their places and sizes.
    f.panel->Layout();
    // The wrap breaks the sentence into rows; each row fits.
    EXPECT_GT(wrapped->GetLabel().Freq('\n'), 0u);
    // ShownText must undo the wrap exactly, with one space for each break.
    EXPECT_EQ(ShownText(*wrapped), kSentence);
    // The long path is cut unless its cell is allowed to be.
    EXPECT_TRUE(Names(f.Problems(), "id 205 wxListCtrl: column 1 row 0"));
    // The braces are, from the outside in, the FitOptions, its set and one {list id, column} pair.
    // An empty description also shows that no other control on the panel was reported.
    EXPECT_EQ(Describe(f.Problems({{{205, 1}}})), "");
}

TEST(WindowFit, TableTextsByStringId) {
    ProductResources r;
    Fixture f;
    new wxButton(f.panel, 301, "&OK", wxPoint(5, 5));                 // 3155 "OK"
    new wxStaticText(f.panel, 302, "Current Versions", wxPoint(5, 60));  // 3148 "Current Version"
    // Three pairs give two lines: 301 matches once its '&' is removed, 302 differs by its last
    // letter, and 303 was never created.
    const auto problems = TableTextProblems(*f.panel, r.resource, {{301, 3155}, {302, 3148}, {303, 3148}});
    ASSERT_EQ(problems.size(), 2u) << Describe(problems);
    EXPECT_TRUE(Names(problems, "id 302 wxStaticText: shows \"Current Versions\", the table has \"Current Version\""));
    EXPECT_TRUE(Names(problems, "id 303 is missing"));
}

}  // namespace
