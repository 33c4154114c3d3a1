// In each of the nine languages, chosen as a user chooses it (LANG), the
// version details window and the program's message boxes show the string
// table's texts, and every one of them whole.

#include "test_support/wx_test_support.h"
#include "updater/app/kv_application.h"
#include "updater/app/kv_language.h"
#include "updater/app/kv_updater.h"
#include "updater/app/ui/kv_message_box.h"
#include "updater/app/ui/kv_version_details_dlg.h"
#include "updater/app/ui/tests/language_locale.h"
#include "updater/app/ui/tests/ui_test_support.h"
#include "updater/app/ui/tests/window_fit.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/wx.h>

#include <string>

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

// The string with this id, taken straight from the table as the expected text. The result of
// LoadString is not looked at, and text starts out empty.
std::string Table(CKvResource& resource, int id) {
    std::string text;
    resource.LoadString(id, text);
    return text;
}

// The table's string as a title bar shows it: the ampersand that marks a shortcut key is removed,
// since a window title has none.
std::string Title(CKvResource& resource, int id) {
    return wxControl::RemoveMnemonics(wxString::FromUTF8(Table(resource, id))).utf8_string();
}

// A marker word from each language's table shows that the locale reached
// the table it should, not English.
TEST(LanguageFit, LangPicksTheTableOfEachLanguage) {
    for (const Locale& l : kLocales) {
        SCOPED_TRACE(l.lang);
        // Has to exist before Language() is read; its destructor puts the old environment back at
        // the end of each round, so no language leaks into the next.
        UserLocale user(l.lang);
        ProductResources r(user.Language());
        ProductResources expected(l.table);
        EXPECT_EQ(Table(r.resource, 3154), Table(expected.resource, 3154));
        // The comparison above would also hold if both resources had fallen back to English, so
        // other tables must differ from the English title. English itself is left out because that
        // title is its correct text.
        if (l.table != kLangEnglish) {
            EXPECT_NE(Table(r.resource, 3154), "Firmware Version Details");
        }
    }
}

TEST(LanguageFit, VersionDetailsWindowInEveryLanguage) {
    for (const Locale& l : kLocales) {
        SCOPED_TRACE(l.lang);
        UserLocale user(l.lang);
        ProductResources r(user.Language());
        CKvUpdater updater(&r.config);
        updater.AttachResource(&r.resource);
        auto versions = std::make_unique<CKvVersionInfoPtrArray>(3);
        for (std::size_t i = 0; i < 3; ++i) {
            // Gives the three entries different major numbers, 100, 101 and 102, with three-digit
            // minor and revision parts, so the version columns are measured with wide values.
            versions->GetAt(i)->SetMajor(100 + static_cast<unsigned>(i));
            versions->GetAt(i)->SetMinor(824);
            versions->GetAt(i)->SetRevision(999);
        }
        // The same array serves as current and upgrade versions, so both lists have rows to show.
        const auto rows = BuildVersionDetailsRows(updater, versions.get(), versions.get(), "/home/user/firmware");
        ASSERT_EQ(rows.size(), 3u);
        CKvVersionDetailsDlg dialog(nullptr, updater, rows);
        dialog.Show();
        // Sizes and positions are final only after GTK has handled the show and layout events, so
        // the loop runs before anything is measured.
        hvx::testing::run_event_loop_for(std::chrono::milliseconds(100));

        EXPECT_EQ(dialog.GetTitle().utf8_string(), Title(r.resource, 3154));
        // Pairs each control id with the string it must carry. Comparing the described problems
        // with an empty string makes a failure print the problems themselves.
        EXPECT_EQ(Describe(TableTextProblems(dialog, r.resource,
                                             {{CKvVersionDetailsDlg::kIdCurrentGroup, 3148},
                                              {CKvVersionDetailsDlg::kIdUpgradeGroup, 3151},
                                              {CKvVersionDetailsDlg::kIdOk, 3155}})),
                  "");
        for (wxListCtrl* list : {dialog.CurrentList(), dialog.UpgradeList()}) {
            for (int c = 0; c < list->GetColumnCount(); ++c) {
                wxListItem column;
                column.SetMask(wxLIST_MASK_TEXT);
                list->GetColumn(c, column);
                // Headings have consecutive string ids, so column 0 takes 1161 and column 2 takes
                // 1163. Both lists must use the same headings.
                EXPECT_EQ(column.GetText().utf8_string(), Table(r.resource, 1161 + c)) << c;
            }
        }
        // Only a long path in the file column may be cut (GTK ellipsizes it).
        EXPECT_EQ(Describe(TextFitProblems(dialog, {{{CKvVersionDetailsDlg::kIdUpgradeList, 2}}})), "");
        dialog.Hide();
    }
}

// The program's own box (a message with details), as the update road's
// questions and the error report show it, expanded: caption, buttons and
// texts from the table, all whole.
TEST(LanguageFit, MessageBoxesInEveryLanguage) {
    for (const Locale& l : kLocales) {
        SCOPED_TRACE(l.lang);
        UserLocale user(l.lang);
        ProductResources r(user.Language());
        struct Case {
            int type, caption;
            std::string text, details;
        };
        // Each case pairs a box type with its caption string: 4020 for questions, 4018 for
        // warnings and 4017 for errors.
        std::vector<Case> cases = {{kMessageQuestion, 4020, Table(r.resource, 3161), Table(r.resource, 3631)},
                                   {kMessageQuestion, 4020, Table(r.resource, 3162), Table(r.resource, 3640)},
                                   {kMessageWarning, 4018, Table(r.resource, 3640), Table(r.resource, 3636)}};
        // Error texts come from BuildErrorText, so they are measured as composed for the user's
        // language and not as single table entries.
        for (int code : {-11, -22, -53, -60}) {
            std::string text, details;
            r.resource.BuildErrorText(code, text, details, false);
            // A code without details gets a composed line instead, so that the expanded part of
            // the box is never empty when it is measured.
            cases.push_back({kMessageError, 4017, text, details.empty() ? Table(r.resource, 3208) + "0x0101" : details});
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text.substr(0, 40));
            CKvMessageBox box(r.resource, c.type, Table(r.resource, c.caption), c.text, c.details, nullptr);
            // Expanded before it is shown, so the details are part of the layout that gets
            // checked.
            box.Expand();
            box.Show();
            hvx::testing::run_event_loop_for(std::chrono::milliseconds(50));
            EXPECT_EQ(box.GetTitle().utf8_string(), Table(r.resource, c.caption));
            EXPECT_EQ(Describe(TableTextProblems(box, r.resource,
                                                 {{CKvMessageBox::kIdOk, 4016},
                                                  {CKvMessageBox::kIdYes, 4014},
                                                  {CKvMessageBox::kIdNo, 4015},
                                                  {CKvMessageBox::kIdExpand, 4013},
                                                  {CKvMessageBox::kIdCollapse, 4012}})),
                      "");
            // Unlike the version window, nothing is exempt here: no text in the box may be cut.
            EXPECT_EQ(Describe(TextFitProblems(box)), "");
            box.Hide();
        }
    }
}

}  // namespace
