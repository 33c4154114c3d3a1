#include "test_support/wx_test_support.h"
#include "updater/app/kv_application.h"
#include "updater/app/ui/kv_message_box.h"
#include "updater/app/ui/tests/ui_test_support.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/wx.h>

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

bool Visible(wxWindow& box, int id) { return box.FindWindow(id) && box.FindWindow(id)->IsShown(); }

void Click(wxWindow& box, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(box.FindWindow(id));
    box.GetEventHandler()->ProcessEvent(event);
}

TEST(MessageBox, ErrorWithDetailsStartsCollapsedAndToggles) {
    ProductResources r;
    CKvMessageBox box(r.resource, kMessageError, "Error", "Unable to send scsi command.",
                      "Scsi sense code: 0x101", nullptr);
    EXPECT_TRUE(Visible(box, CKvMessageBox::kIdOk));
    EXPECT_FALSE(Visible(box, CKvMessageBox::kIdYes));
    EXPECT_FALSE(Visible(box, CKvMessageBox::kIdNo));
    EXPECT_TRUE(Visible(box, CKvMessageBox::kIdExpand));
    EXPECT_FALSE(Visible(box, CKvMessageBox::kIdCollapse));
    EXPECT_EQ(box.FindWindow(CKvMessageBox::kIdExpand)->GetLabel(), wxString::FromUTF8("&Details »"));
    EXPECT_EQ(box.FindWindow(CKvMessageBox::kIdOk)->GetLabel(), "&OK");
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

    wxTheApp->CallAfter([&box] { box.Close(); });
    EXPECT_EQ(box.Run(), 1);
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
    std::string longText(2000, 'w');
    CKvMessageBox box(r.resource, kMessageWarning, "Warning", longText, "d", nullptr);
    int screen = wxGetDisplaySize().GetWidth();
    EXPECT_LE(box.Layout().textSize.width, screen * 3 / 5);
    EXPECT_GT(box.Layout().textSize.height, box.FindWindow(CKvMessageBox::kIdText)->GetCharHeight());
}

// Answers the plain system box (it cannot be ended by EndModal on GTK).
class AnswerHook : public wxModalDialogHook {
public:
    explicit AnswerHook(int answer) : answer_(answer) { Register(); }
    ~AnswerHook() override { Unregister(); }
    int seen = 0;
    wxString caption;

protected:
    int Enter(wxDialog* dialog) override {
        ++seen;
        caption = dialog->GetTitle();
        return answer_;
    }
    void Exit(wxDialog*) override {}

private:
    int answer_;
};

TEST(ShowMessage, WithoutDetailsUsesTheSystemBox) {
    ProductResources r;
    {
        AnswerHook hook(wxID_YES);
        EXPECT_EQ(ShowMessage(r.resource, kMessageQuestion, "Sure?", "", nullptr), 6);
        EXPECT_EQ(hook.seen, 1);
        EXPECT_EQ(hook.caption, "Option");
    }
    {
        AnswerHook hook(wxID_NO);
        EXPECT_EQ(ShowMessage(r.resource, kMessageQuestion, "Sure?", "", nullptr), 7);
    }
    {
        AnswerHook hook(wxID_OK);
        EXPECT_EQ(ShowMessage(r.resource, kMessageInformation, "Done", "", nullptr), 1);
        EXPECT_EQ(hook.caption, "Information");
    }
}

TEST(ShowMessage, WithDetailsUsesTheOwnBox) {
    ProductResources r;
    AnswerHook hook(wxID_OK);  // the own box is modal too: the hook sees it
    wxTheApp->CallAfter([] {});
    EXPECT_EQ(ShowMessage(r.resource, kMessageError, "Main", "Details", nullptr), 1);
    EXPECT_EQ(hook.caption, "Error");
}

}  // namespace
