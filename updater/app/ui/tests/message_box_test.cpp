/*
 * Checks the message box under X: which buttons and sizes it has collapsed and expanded, whether
 * its texts fit their controls, and what result each way of ending it gives. The layout tests
 * build a box without running it, send it button events or expand it directly, and read the
 * outcome at once. The modal tests have to queue their actions with CallAfter first, because Run
 * and ShowMessage block until the box ends. The queued code then runs inside the modal loop and
 * must end the box, or the call never returns.
 */
#include "test_support/wx_test_support.h"
#include "updater/app/kv_application.h"
#include "updater/app/kv_language.h"
#include "updater/app/ui/kv_message_box.h"
#include "updater/app/ui/tests/ui_test_support.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include "updater/app/ui/tests/x11_test_support.h"  // last: Xlib's macros

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

// IsShown reads the control's own flag, not whether it is on screen, so this works for a box that
// was never run. A control that does not exist also counts as not visible.
bool Visible(wxWindow& box, int id) { return box.FindWindow(id) && box.FindWindow(id)->IsShown(); }

// The event goes straight to the box's handlers and is finished on return, so callers can check
// the new state at once. Pointer, focus and the button's visibility play no part; the real key and
// mouse paths are driven elsewhere with wxUIActionSimulator.
void Click(wxWindow& box, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(box.FindWindow(id));
    box.GetEventHandler()->ProcessEvent(event);
}

TEST(MessageBox, ErrorWithDetailsStartsCollapsedAndToggles) {
    // Declared before the box, so it is destroyed after it. The default language is 0x0409, hence
    // the English labels below.
    ProductResources r;
    CKvMessageBox box(r.resource, kMessageError, "Error", "Unable to send scsi command.",
                      "Scsi sense code: 0x101", nullptr);
    EXPECT_TRUE(Visible(box, CKvMessageBox::kIdOk));
    EXPECT_FALSE(Visible(box, CKvMessageBox::kIdYes));
    EXPECT_FALSE(Visible(box, CKvMessageBox::kIdNo));
    EXPECT_TRUE(Visible(box, CKvMessageBox::kIdExpand));
    EXPECT_FALSE(Visible(box, CKvMessageBox::kIdCollapse));
    // The label holds a non-ASCII character, so it is decoded explicitly as UTF-8 instead of by
    // the current locale.
    EXPECT_EQ(box.FindWindow(CKvMessageBox::kIdExpand)->GetLabel(), wxString::FromUTF8("&Details »"));
    EXPECT_EQ(box.FindWindow(CKvMessageBox::kIdOk)->GetLabel(), "&OK");
    // Client sizes are compared because the window manager's frame is not part of the layout's
    // figures.
    EXPECT_EQ(box.GetClientSize().GetHeight(), box.Layout().collapsedHeight);
    EXPECT_EQ(box.GetClientSize().GetWidth(), box.Layout().clientWidth);

    Click(box, CKvMessageBox::kIdExpand);
    EXPECT_EQ(box.GetClientSize().GetHeight(), box.Layout().expandedHeight);
    EXPECT_TRUE(Visible(box, CKvMessageBox::kIdCollapse));
    EXPECT_FALSE(Visible(box, CKvMessageBox::kIdExpand));
    EXPECT_EQ(box.FindWindow(CKvMessageBox::kIdCollapse)->GetLabel(), wxString::FromUTF8("&Details «"));

    Click(box, CKvMessageBox::kIdCollapse);
    EXPECT_EQ(box.GetClientSize().GetHeight(), box.Layout().collapsedHeight);
    EXPECT_TRUE(Visible(box, CKvMessageBox::kIdExpand));
}

TEST(MessageBox, QuestionOffersYesNoAndClosingReturnsOne) {
    ProductResources r;
    CKvMessageBox box(r.resource, kMessageQuestion, "Option", "Format?", "All files are lost.", nullptr);
    EXPECT_FALSE(Visible(box, CKvMessageBox::kIdOk));
    EXPECT_TRUE(Visible(box, CKvMessageBox::kIdYes));
    EXPECT_TRUE(Visible(box, CKvMessageBox::kIdNo));
    EXPECT_TRUE(Visible(box, CKvMessageBox::kIdExpand));
    EXPECT_EQ(box.FindWindow(CKvMessageBox::kIdYes)->GetLabel(), "&Yes");

    // Close goes through the close event rather than a button, and the expected 1 differs from
    // both answers of a question, 6 for Yes and 7 for No.
    wxTheApp->CallAfter([&box] { box.Close(); });
    EXPECT_EQ(box.Run(), 1);
}

// Closing the box without a button, as a user does: the Escape key, or the
// window manager's close box. Either way the result is 1, for a question too.
TEST(MessageBox, EscapeAndTheCloseBoxReturnOne) {
    using namespace std::chrono_literals;
    ProductResources r;
    XDisplay x;
    ASSERT_TRUE(x);
    for (int type : {kMessageError, kMessageQuestion}) {
        for (bool escape : {true, false}) {
            SCOPED_TRACE(std::string(type == kMessageQuestion ? "question" : "error") +
                         (escape ? ", Escape" : ", close box"));
            // The title differs in every round because the window is looked up by it: one still
            // lingering from the round before cannot be taken for this one.
            const std::string caption = "Close test " + std::to_string(type) + (escape ? " key" : " box");
            CKvMessageBox box(r.resource, type, caption, "Format?", "All files are lost.", nullptr);
            // Set by the queued call and read after Run. The call runs inside the modal loop, so
            // it has finished by the time Run returns.
            bool offered = false, sent = false, ignored = false;
            wxTheApp->CallAfter([&] {
                Window window = 0;
                // Waits for both views of the window: wx's own, and the X server's, which may
                // follow later. If either is missing after five seconds, neither branch below runs
                // and sent stays false.
                bool shown = hvx::testing::run_event_loop_until(
                    [&] { return box.IsShownOnScreen() && (window = x.FindTopLevel(caption)) != 0; }, 5s);
                if (shown && !escape) {
                    offered = x.OffersCloseBox(window);
                    x.SendDeleteWindow(window);
                    sent = true;
                } else if (shown) {
                    // Focus goes where the pointer is on a bare server: point at the box first.
                    wxUIActionSimulator sim;
                    wxWindow* text = box.FindWindow(CKvMessageBox::kIdText);
                    // Two pixels inside the text's corner, where a click brings the pointer and
                    // focus to the box without pressing a button.
                    sim.MouseMove(text->GetScreenRect().GetPosition() + wxPoint(2, 2));
                    sim.MouseClick();
                    // Gives the focus change time to arrive; a key sent too early could go to
                    // another window.
                    hvx::testing::run_event_loop_for(100ms);
                    sim.Char(WXK_ESCAPE);
                    sent = true;
                }
                // A box that ignores the request is ended here so the test can go on.
                if (!hvx::testing::run_event_loop_until([&] { return !box.IsModal(); }, 3s)) {
                    ignored = true;
                    // Without this Run would never return. 99 is none of the box's own results, so
                    // the check for 1 fails as well.
                    box.EndModal(99);
                }
            });
            int result = box.Run();
            EXPECT_TRUE(sent);
            EXPECT_FALSE(ignored) << "the box stayed open";
            EXPECT_EQ(result, 1);
            // The Escape rounds never ask the window about its close box, so offered says
            // something only here.
            if (!escape) {
                EXPECT_TRUE(offered) << "no close box";
            }
        }
    }
}

TEST(MessageBox, ButtonsEndWithTheirId) {
    ProductResources r;
    for (int id : {CKvMessageBox::kIdYes, CKvMessageBox::kIdNo}) {
        CKvMessageBox box(r.resource, kMessageQuestion, "Option", "Format?", "details", nullptr);
        wxTheApp->CallAfter([&box, id] { Click(box, id); });
        EXPECT_EQ(box.Run(), id);
    }
}

TEST(MessageBox, LongLineWrapsWithinThreeFifthsOfTheScreen) {
    ProductResources r;
    // One word without a space, so wrapping at word ends cannot help: the line has to be split
    // inside the word.
    std::string longText(2000, 'w');
    CKvMessageBox box(r.resource, kMessageWarning, "Warning", longText, "d", nullptr);
    int screen = wxGetDisplaySize().GetWidth();
    // The product is taken before the division, so a screen 1280 wide gives 3840 / 5 = 768 pixels.
    EXPECT_LE(box.Layout().textSize.width, screen * 3 / 5);
    // More than one line high: the text was wrapped, not just cut off at the width limit.
    EXPECT_GT(box.Layout().textSize.height, box.FindWindow(CKvMessageBox::kIdText)->GetCharHeight());
}

// Every text control of `box` shows its whole label: the size the control
// asks for lies inside the size it got, and each line of the label, measured
// with the control's own font, fits its width.
void ExpectTextsFit(CKvMessageBox& box, const std::string& text, const std::string& details) {
    // The ids are cast to int so that both pairs have the same type, which the braced list needs.
    for (auto [id, wanted] : {std::pair{int(CKvMessageBox::kIdText), text},
                              std::pair{int(CKvMessageBox::kIdDetails), details}}) {
        auto* label = dynamic_cast<wxStaticText*>(box.FindWindow(id));
        // Ends only this helper; the calling test goes on with its next box.
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(id == CKvMessageBox::kIdText ? "main text" : "details");
        wxSize size = label->GetSize(), best = label->GetBestSize();
        EXPECT_LE(best.GetWidth(), size.GetWidth());
        EXPECT_LE(best.GetHeight(), size.GetHeight());
        // GetLabelText removes mnemonic marks and turns "&&" into "&". The box must therefore
        // escape the ampersands of its texts: an unescaped "R&D" would come back as "RD" and fail
        // the comparison below.
        wxString shown = label->GetLabelText();
        // The '\0' turns off wxSplit's escape character, so a backslash in a text stays an
        // ordinary character. Empty lines are kept and count towards the height.
        wxArrayString lines = wxSplit(shown, '\n', '\0');
        int lineHeight = label->GetCharHeight();
        EXPECT_LE(static_cast<int>(lines.size()) * lineHeight, size.GetHeight());
        for (const wxString& line : lines) {
            wxString plain = line;
            // A tab is measured as eight spaces, the most it can take up with a stop every eight
            // columns, so the width is not underestimated.
            plain.Replace("\t", "        ");
            EXPECT_LE(label->GetTextExtent(plain).GetWidth(), size.GetWidth()) << line;
        }
        // Nothing of the text is lost: only line breaks may have been added.
        wxString all = shown, expected = wxString::FromUTF8(wanted);
        // Wrapping may put a line break where a space was: "a b" shown as "a\nb" becomes "ab" on
        // both sides. Tabs are kept and must survive. "\r" is removed only from the expected text,
        // so one left in the label fails.
        all.Replace("\n", "");
        all.Replace(" ", "");
        expected.Replace("\n", "");
        expected.Replace("\r", "");
        expected.Replace(" ", "");
        EXPECT_EQ(all, expected);
        // The control lies inside the expanded window.
        EXPECT_LE(label->GetRect().GetRight(), box.Layout().clientWidth);
    }
}

TEST(MessageBox, EveryTextShowsWhole) {
    ProductResources r;
    struct Case {
        const char* name;
        int type;
        std::string text;
        std::string details;
    };
    std::vector<Case> cases = {
        {"scsi", kMessageError, "Unable to send scsi command.", "Scsi sense code: 0x0101"},
        {"one word", kMessageError, "Error", "x"},
        {"question", kMessageQuestion, "Format the data area?", "All files on the player are lost."},
        {"tabs and lines", kMessageWarning, "First line\n\tindented\tline\nlast", "a\tb\tc\n\nd"},
        {"ampersand", kMessageInformation, "Drag & drop", "R&D"},
        {"German", kMessageError, "Dieses Betriebssystem wird nicht unterst\xc3\xbctzt.",
         "Ger\xc3\xa4tebeschreibungsdateien konnten nicht gelesen werden"},
        {"Chinese", kMessageError, "\xe6\x97\xa0\xe6\xb3\x95\xe5\x8f\x91\xe9\x80\x81 SCSI \xe5\x91\xbd\xe4\xbb\xa4\xe3\x80\x82",
         "\xe8\xae\xbe\xe5\xa4\x87"},
        {"long words", kMessageError, std::string(300, 'w'), std::string(900, 'd')},
        {"long sentence", kMessageError, [] {
             // Gives "sentence0 sentence1 ... sentence59 end.", which can wrap between words,
             // unlike the case before it.
             std::string s;
             for (int i = 0; i < 60; ++i)
                 s += "sentence" + std::to_string(i) + " ";
             return s + "end.";
         }(), "Scsi sense code: 0x0101"},
    };
    // Every error text of the program, with its details or a made-up one.
    for (int code = 0; code >= -66; --code) {
        std::string text, details;
        r.resource.BuildErrorText(code, text, details, false);
        // Codes without details get a substitute, so the details control has a text to be checked
        // with.
        cases.push_back({"code", kMessageError, text, details.empty() ? "Scsi sense code: 0x0101" : details});
    }
    for (const auto& c : cases) {
        // The cut at 60 counts bytes and may split a UTF-8 character; it affects only the failure
        // message.
        SCOPED_TRACE(c.name + std::string(": ") + c.text.substr(0, 60));
        CKvMessageBox box(r.resource, c.type, "Caption", c.text, c.details, nullptr);
        // The details are measured in the expanded layout; the box is never run.
        box.Expand();
        ExpectTextsFit(box, c.text, c.details);
    }
}

// In each of the nine languages the buttons carry the table's texts whole
// and the longest messages fit, as the error box and the questions show them.
TEST(MessageBox, EveryLanguageShowsItsTextsWhole) {
    for (const auto& language : UpdaterLanguages()) {
        SCOPED_TRACE(language.nativeName);
        // The language is fixed when the resources are built, so each round needs its own set.
        ProductResources r(language.id);
        auto tableText = [&](int id) {
            std::string text;
            r.resource.LoadString(id, text);
            return text;
        };
        struct Case {
            int type;
            std::string text, details;
        };
        std::vector<Case> cases = {{kMessageQuestion, tableText(3161), tableText(3631)},
                                   {kMessageWarning, tableText(3640), tableText(3636)}};
        for (int code : {-60, -53, -23, -1, -66}) {
            std::string text, details;
            r.resource.BuildErrorText(code, text, details, false);
            // The substitute starts with a string from the same table, so the details stay in the
            // language under test.
            cases.push_back({kMessageError, text, details.empty() ? tableText(3208) + "0x0101" : details});
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text.substr(0, 40));
            CKvMessageBox box(r.resource, c.type, tableText(4017), c.text, c.details, nullptr);
            box.Expand();
            ExpectTextsFit(box, c.text, c.details);
            // All four buttons must exist whatever the type of box, since the ASSERT below covers
            // the hidden ones too.
            for (auto [id, stringId] : {std::pair{int(CKvMessageBox::kIdOk), 4016}, {int(CKvMessageBox::kIdYes), 4014},
                                        {int(CKvMessageBox::kIdNo), 4015}, {int(CKvMessageBox::kIdCollapse), 4012}}) {
                auto* button = dynamic_cast<wxButton*>(box.FindWindow(id));
                ASSERT_NE(button, nullptr);
                // GetLabel keeps the "&", so the mnemonic is compared along with the text.
                EXPECT_EQ(button->GetLabel(), wxString::FromUTF8(tableText(stringId))) << stringId;
                // Only shown buttons are measured; the label of a hidden one is still checked
                // above.
                if (button->IsShown()) {
                    EXPECT_LE(button->GetBestSize().GetWidth(), button->GetSize().GetWidth()) << stringId;
                    EXPECT_LE(button->GetBestSize().GetHeight(), button->GetSize().GetHeight()) << stringId;
                }
            }
        }
    }
}

// Every box is the program's own, in the user's language, with or without
// details: a question is answered from the keyboard alone with the
// mnemonics of its string table (Alt+J for "&Ja"), and an information box
// ends with Return.
TEST(ShowMessage, EveryBoxIsTheOwnInTheUsersLanguage) {
    using namespace std::chrono_literals;
    struct Case {
        std::uint16_t language;
        char yes;  // the mnemonic of string 4014
    } cases[] = {{0x0409, 'y'}, {0x0407, 'j'}, {0x040C, 'o'}, {0x0C0A, 's'}, {0x0410, 's'},
                 {0x0411, 'y'}, {0x0412, 'y'}, {0x0804, 'y'}, {0x0404, 'y'}};
    for (const Case& c : cases) {
        // The other languages' boxes differ only in their texts.
        const bool english = c.language == 0x0409;
        for (const char* details : {"", "All files are lost."}) {
            // English runs two details with three keys, six boxes; each of the other eight
            // languages runs two, 22 in all.
            if (!english && *details)
                continue;
            for (char key : {c.yes, 'n', '\r'}) {
                if (!english && key == '\r')
                    continue;
                SCOPED_TRACE(std::to_string(c.language) + " details \"" + details + "\" key " + std::string(1, key));
                ProductResources r(c.language);
                std::string yesText, okText;
                r.resource.LoadString(4014, yesText);
                r.resource.LoadString(4016, okText);
                const int type = key == '\r' ? kMessageInformation : kMessageQuestion;
                std::string label;
                bool pressed = false;
                wxTheApp->CallAfter([&] {
                    wxDialog* box = nullptr;
                    hvx::testing::run_event_loop_until(
                        [&] {
                            // ShowMessage creates the box itself and hands out no pointer, so it
                            // is found among the top-level windows as the one of this class that
                            // is modal.
                            for (wxWindow* top : wxTopLevelWindows)
                                if (auto* own = dynamic_cast<CKvMessageBox*>(top); own && own->IsModal())
                                    box = own;
                            return box && box->IsShownOnScreen();
                        },
                        60s);
                    if (!box)
                        return;
                    wxWindow* button = box->FindWindow(type == kMessageQuestion ? CKvMessageBox::kIdYes
                                                                                : CKvMessageBox::kIdOk);
                    // Copied while the box is open, because the test has no box to ask once
                    // ShowMessage has returned. UTF-8 matches the form of the table's text.
                    label = std::string(button->GetLabel().utf8_str());
                    // Focus goes where the pointer is on a bare server: point at the box first.
                    wxUIActionSimulator sim;
                    wxWindow* text = box->FindWindow(CKvMessageBox::kIdText);
                    sim.MouseMove(text->GetScreenRect().GetPosition() + wxPoint(2, 2));
                    sim.MouseClick();
                    hvx::testing::run_event_loop_for(100ms);
                    // Return is sent alone and has to reach the default button; the letters need
                    // Alt to act as mnemonics.
                    if (key == '\r')
                        sim.Char(WXK_RETURN);
                    else
                        sim.Char(key, wxMOD_ALT);
                    pressed = true;
                    // The pointer stays valid after the box has ended, because ShowMessage cannot
                    // go on until this queued call returns.
                    if (!hvx::testing::run_event_loop_until([&] { return !box->IsModal(); }, 60s))
                        box->EndModal(99);
                });
                const int answer = ShowMessage(r.resource, type, "Sure?", details, nullptr);
                EXPECT_TRUE(pressed);
                EXPECT_EQ(label, type == kMessageQuestion ? yesText : okText);
                // For German, Alt+J must give 6 and Alt+N 7; Return on the information box gives
                // 1. A box ended by force returns 99 and matches none of them.
                EXPECT_EQ(answer, key == c.yes ? 6 : key == 'n' ? 7 : 1);
            }
        }
    }
}

}  // namespace
