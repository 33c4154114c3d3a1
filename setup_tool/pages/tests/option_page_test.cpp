/*
 * Runs the option page with real wx controls on a shown frame: languages are picked by simulated
 * input, saved to a file-backed store, and checked in the stored values, the status strip and the
 * recorded box ids. SetUp() makes the frame and the controls, but page_ stays empty until a test
 * calls build(). A test that needs another settings mode or store must change it before build(),
 * because the page receives both there.
 */
#include "platform/linux/linux_preference_store.h"
#include "setup_tool/app/startup_preferences.h"
#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/layout/layout_Status.h"
#include "setup_tool/layout/layout_SyncButton.h"
#include "setup_tool/link/app_module_bridge.h"
#include "setup_tool/pages/app_pageOption.h"
#include "setup_tool/pages/app_pageOptionLanguages.h"
#include "test_support/temp_folder.h"
#include "test_support/wx_test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace hvx::setup {
namespace {

using namespace std::chrono_literals;
using hvx::testing::run_event_loop_for;
using hvx::testing::run_event_loop_until;
using platform::Hive;
using platform::KeyAccess;

// The match is on the whole name: "de" and "de_AT" do not fall back to German, and even
// "de_DE.UTF-8" gives row 2, English.
TEST(OptionLanguages, LanguageInEffectPicksItsRowOrEnglish) {
    struct row {
        const char* canonical;
        int index;
    };
    const row rows[] = {{"zh_CN", 0}, {"zh_TW", 1}, {"en_US", 2}, {"fr_FR", 3}, {"de_DE", 4},
                        {"", 2},      {"de", 2},    {"pt_BR", 2}, {"de_AT", 2}, {"de_DE.UTF-8", 2}};
    for (const auto& r : rows)
        EXPECT_EQ(remembered_language_index(r.canonical), r.index) << r.canonical;
}

// The page on a frame with a status strip and a sync button, the preferences
// in a scratch folder, and the owner's reaction to a changed choice ("Option
// Not Saved"); the page sets the status of a save itself.
class OptionPage : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "option page", wxPoint(0, 0), wxSize(560, 480));
        // The texts are looked up by status number, so set_status(1) shows "DVR Disconnected".
        strip_ = new layout_Status(frame_, wxSize(250, 38), {},
                                   {"DVR Connected", "DVR Disconnected", "No SD Card Detected", "", ""}, 44, 10,
                                   *wxBLACK, 11);
        button_ = new layout_SyncButton(frame_, wxNullBitmap, wxNullBitmap, wxNullBitmap, "Sync Settings to DVR",
                                        *wxBLACK, 44, 10, {}, {}, 11);
        button_->SetPosition(wxPoint(260, 0));
        panel_ = new layout_ScolledPanel(48, frame_, 510, 384, 510, 384);
        panel_->SetPosition(wxPoint(0, 40));
        panel_->SetSize(510, 384);
        // Combo-box events travel up from the panel to the frame, so one handler here sees the
        // choices of the page. It uses page_, so no choice may be made before build().
        frame_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) {
            changed_ids_.push_back(e.GetId());
            page_->update_dependents();
            page_->set_status(4);
        });
        frame_->Show();
    }
    void TearDown() override {
        // The page goes first because it was given pointers to the strip, button and panel, which
        // the frame deletes as its children.
        page_.reset();
        frame_->Destroy();
        // wx puts off deleting a top-level window until the event loop is idle; this short run
        // lets that happen before the next test builds its frame.
        run_event_loop_for(20ms);
    }
    void build(wxLocale* locale, bool key_exists = true) {
        // The key is made in the machine's hive, while stored() reads the user's, so a value found
        // by stored() cannot come from this preparation.
        if (key_exists)
            store_->create(Hive::HKEY_LOCAL_MACHINE, kPreferencesKey);
        page_ = std::make_unique<app_pageOption>(strip_, "Option Saved", "Option Not Saved", button_, "Save Option",
                                                 nullptr, panel_, locale, settings_mode_, *store_,
                                                 [this](int box) { boxes_.push_back(box); });
        page_->activate();
        run_event_loop_for(50ms);
    }
    // Picks a language the way a user does: the list opened with the keyboard focus on it.
    void choose_language(const wxString& name) {
        wxComboBox* choice = page_->language_choice();
        // wxUIActionSimulator::Select() works on the control that has the focus, so the loop runs
        // first to let the focus arrive.
        choice->SetFocus();
        run_event_loop_for(50ms);
        wxUIActionSimulator sim;
        ASSERT_TRUE(sim.Select(name));
        // The selection may change only after the simulator has returned, hence the wait of up to
        // 3 seconds. A failed ASSERT leaves this helper but not the calling test, which goes on
        // with its own checks.
        ASSERT_TRUE(run_event_loop_until([&] { return choice->GetStringSelection() == name; }, 3s)) << name;
    }
    void save() { page_->sync(); }
    // What the page saved: the user's own key.
    std::optional<platform::PreferenceValue> stored(const char* name) {
        // The key is opened anew for each query. A missing key gives nullopt, so a test can check
        // that nothing was stored.
        auto key = store_->open(Hive::HKEY_CURRENT_USER, kPreferencesKey, KeyAccess::Query);
        return key ? key->query(name) : std::nullopt;
    }

    hvx::testing::temp_folder root_;
    // Must stay below root_, whose path it uses: members are initialised in the order they are
    // declared. The first folder holds the machine's hive, the second the user's.
    std::unique_ptr<platform::FilePreferenceStore> store_ =
        std::make_unique<platform::FilePreferenceStore>(root_.path() / "m", root_.path() / "u");
    int settings_mode_ = 0;
    std::vector<int> boxes_;
    std::vector<int> changed_ids_;
    wxFrame* frame_ = nullptr;
    layout_Status* strip_ = nullptr;
    layout_SyncButton* button_ = nullptr;
    layout_ScolledPanel* panel_ = nullptr;
    std::unique_ptr<app_pageOption> page_;
};

// With no locale given, the page starts on index 2, English; the tests below that pass nullptr
// count on it.
TEST_F(OptionPage, ListsTheFiveLanguagesWithTheOneInEffectSelected) {
    build(nullptr);
    wxComboBox* choice = page_->language_choice();
    ASSERT_EQ(choice->GetCount(), 5u);
    const char* names[] = {"Chinese Simplified", "Chinese Traditional", "English", "French", "German"};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(choice->GetString(i), names[i]);
    EXPECT_EQ(choice->GetSelection(), 2);
    EXPECT_EQ(choice->GetId(), 1004);
    EXPECT_EQ(page_->page_kind(), 2);
    EXPECT_TRUE(choice->IsShown());
    EXPECT_FALSE(page_->settings_mode_choice()->IsShown()) << "the settings-mode row is built hidden";
    EXPECT_EQ(page_->settings_mode_choice()->GetId(), 1005);
    EXPECT_EQ(panel_->last_position(), 0) << "the page never scrolls";
}

TEST_F(OptionPage, TitlesShowTheirWholeTextBeforeTheChoiceColumn) {
    build(nullptr);
    int choice_x = page_->language_choice()->GetPosition().x;
    int titles = 0;
    for (wxWindow* child : panel_->GetChildren()) {
        auto* title = dynamic_cast<wxStaticText*>(child);
        // Titles are told apart by position: static texts that start at or right of the choice
        // column are skipped.
        if (title == nullptr || title->GetPosition().x >= choice_x)
            continue;
        ++titles;
        int width = 0;
        // Measured in the title's own font, since the panel's font could give another width.
        wxFont font = title->GetFont();
        panel_->GetTextExtent(title->GetLabel(), &width, nullptr, nullptr, nullptr, &font);
        EXPECT_GE(title->GetSize().x, width) << title->GetLabel() << " is cut";
        EXPECT_LT(title->GetRect().GetRight(), choice_x) << title->GetLabel();
    }
    // Without this count the test would pass if no title were found. The hidden settings-mode
    // title is included, as hidden children are still in the list.
    EXPECT_EQ(titles, 2) << "language and settings-mode titles";
}

TEST_F(OptionPage, UsableAndCaptionedWithoutARecorder) {
    build(nullptr);
    // Status 1 is the disconnected state; the page must stay shown and enabled in it, since saving
    // options needs no recorder.
    page_->set_status(1);
    page_->activate();
    EXPECT_TRUE(panel_->IsShown());
    EXPECT_TRUE(panel_->IsEnabled());
    EXPECT_EQ(button_->caption(), "Save Option");
    EXPECT_EQ(strip_->shown_text(), "DVR Disconnected");
}

TEST_F(OptionPage, SavingAnotherLanguageStoresItAndAsksForTheBoxOnce) {
    build(nullptr);
    choose_language("German");
    // The simulator walks the list with the arrow keys: one event per row passed.
    ASSERT_FALSE(changed_ids_.empty());
    // Only the last event is checked, because the number of events depends on how many rows lie
    // between the old and the new language.
    EXPECT_EQ(changed_ids_.back(), 1004);
    EXPECT_EQ(strip_->shown_text(), "Option Not Saved");

    save();
    ASSERT_TRUE(stored(kLanguageValue));
    EXPECT_EQ(stored(kLanguageValue)->type, platform::ValueType::REG_SZ);
    EXPECT_EQ(stored(kLanguageValue)->data, platform::make_utf16_string(u"de_DE", false).data)
        << "the code's characters, no terminator";
    // A save writes both values: the settings mode is stored as 0 although only the language was
    // changed.
    EXPECT_EQ(platform::as_dword(stored(kSettingsModeValue)), 0u);
    EXPECT_EQ(boxes_, std::vector<int>{BOX_OPTION_SAVED});
    EXPECT_EQ(strip_->shown_text(), "Option Saved");

    // The first save made German the remembered language, so the second finds no change to report.
    save();
    EXPECT_EQ(boxes_.size(), 1u) << "saving the same language again shows no box";
}

// The box depends on comparing the language at the time of saving with the remembered one, not on
// whether change events came in between. The value is still written, so en_US is in the store.
TEST_F(OptionPage, ChangingBackBeforeSavingShowsNoBox) {
    build(nullptr);
    choose_language("French");
    choose_language("English");
    save();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(stored(kLanguageValue)->data, platform::make_utf16_string(u"en_US", false).data);
}

TEST_F(OptionPage, HiddenSettingsModeIsWrittenBackAsItIs) {
    // Set before build(), so that the hidden control starts from it; a page that reset the mode
    // would store 0.
    settings_mode_ = 1;
    build(nullptr);
    EXPECT_EQ(page_->settings_mode_choice()->GetSelection(), 1);
    save();
    EXPECT_EQ(platform::as_dword(stored(kSettingsModeValue)), 1u);
    EXPECT_EQ(settings_mode_, 1);
}

TEST_F(OptionPage, SettingsModeChoiceReachesTheOwnersFieldAtOnce) {
    build(nullptr);
    // SetSelection() sends no event, so the new mode has to be read from the control itself.
    page_->settings_mode_choice()->SetSelection(1);
    save();
    EXPECT_EQ(settings_mode_, 1);
    EXPECT_EQ(platform::as_dword(stored(kSettingsModeValue)), 1u);
}

// A fresh install has no key at all, and a user without root cannot make
// the machine's: the save goes into the user's own key, which start-up reads
// first (startup_test).
TEST_F(OptionPage, FreshInstallWithoutAnyKeySavesIntoTheUsersOwnKey) {
    build(nullptr, /*key_exists=*/false);
    page_->settings_mode_choice()->SetSelection(1);
    choose_language("Chinese Traditional");
    save();
    EXPECT_EQ(stored(kLanguageValue)->data, platform::make_utf16_string(u"zh_TW", false).data);
    EXPECT_EQ(platform::as_dword(stored(kSettingsModeValue)), 1u);
    // Opening with Query access does not create the key, so this check cannot spoil itself.
    EXPECT_FALSE(store_->open(Hive::HKEY_LOCAL_MACHINE, kPreferencesKey, KeyAccess::Query))
        << "the machine's key is left alone";
    EXPECT_EQ(boxes_, std::vector<int>{BOX_OPTION_SAVED});
    EXPECT_EQ(strip_->shown_text(), "Option Saved");
}

// Nowhere to write (the user's hive lies under a file): the save says so,
// never "saved", and a later save of the same language still counts as new.
TEST_F(OptionPage, SaveThatCannotBeWrittenSaysSoAndStaysUnsaved) {
    // A regular file now stands where a folder would be needed, so the hive's folder cannot be
    // made below it. The temporary stream is closed at the end of the statement.
    std::ofstream(root_.path() / "file") << "not a folder";
    // Replaced before build(), because the page is given a reference to the store that exists at
    // that moment.
    store_ = std::make_unique<platform::FilePreferenceStore>(root_.path() / "m", root_.path() / "file" / "u");
    build(nullptr, /*key_exists=*/false);
    page_->settings_mode_choice()->SetSelection(1);
    choose_language("German");
    save();
    // Comparing the whole list also proves that no "saved" box was shown beside this one.
    EXPECT_EQ(boxes_, std::vector<int>{BOX_OPTION_NOT_SAVED});
    EXPECT_EQ(strip_->shown_text(), "Option Not Saved");
    EXPECT_EQ(page_->remembered_language(), kEnglishLanguageIndex);
    EXPECT_FALSE(stored(kLanguageValue));
    // The owner's field takes the new mode even though the write failed, unlike the remembered
    // language, which stays English.
    EXPECT_EQ(settings_mode_, 1) << "the mode holds for this run";
}

TEST_F(OptionPage, StartsOnTheLanguageOfTheLocale) {
    wxLocale locale;
    {
        wxLogNull quiet;  // the system may lack the locale; the canonical name is what counts
        // The flags are 0 so that wx does not load its own message catalog.
        locale.Init(wxLANGUAGE_GERMAN, 0);
    }
    build(&locale);
    EXPECT_EQ(page_->remembered_language(), 4);
    EXPECT_EQ(page_->language_choice()->GetSelection(), 4);
    // The label is read from the control, so the test does not depend on how the name is spelt
    // there.
    choose_language(page_->language_choice()->GetString(4));
    save();
    EXPECT_TRUE(boxes_.empty()) << "the language in effect was saved again";
}

}  // namespace
}  // namespace hvx::setup
