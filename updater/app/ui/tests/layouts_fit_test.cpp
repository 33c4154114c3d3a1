// The main dialog in its three layouts and the nine languages (the user's
// language read from LANG as the program reads it), started as KvUpdaterApp
// starts it, with a virtual player in hostlink mode (Ready, every panel
// filled) and with none: every control carries the string table's text and
// shows it whole.

#include "platform/updater_services.h"
#include "simulator/sim_folder.h"
#include "simulator/virtual_player.h"
#include "test_support/temp_folder.h"
#include "test_support/wx_test_support.h"
#include "updater/app/kv_application.h"
#include "updater/app/kv_language.h"
#include "updater/app/tests/updater_test_support.h"
#include "updater/app/ui/kv_updater_dlg.h"
#include "updater/app/ui/tests/language_locale.h"
#include "updater/app/ui/tests/ui_test_support.h"
#include "updater/app/ui/tests/window_fit.h"
#include "test_support/source_tree.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>
#include <wx/wx.h>

#include <cstdlib>
#include <fstream>
#include <functional>

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

// Shows the dialog, waits for the detection to settle, runs the check and
// closes the window with its Close action.
class CheckedDialog : public MainDialog {
public:
    // expectReady chooses what RunModal waits for: an enabled Start button, or merely one finished
    // detection.
    CheckedDialog(CKvUpdaterDlg* dialog, std::function<void(CKvUpdaterDlg&)> check, bool expectReady)
        : dialog_(dialog), check_(std::move(check)), expectReady_(expectReady) {}
    ~CheckedDialog() override {
        if (dialog_ && !dialog_->IsBeingDeleted())
            dialog_->Destroy();
        // The queued deletion needs a running event loop; without this the window could live on
        // into the next language's run.
        hvx::testing::run_event_loop_for(std::chrono::milliseconds(20));
    }
    void PumpMessages() override { hvx::testing::run_event_loop_for(std::chrono::milliseconds(1)); }
    // Takes the place of the real modal run: start-up blocks here while the check looks at the
    // live window, and goes on once the window is closed.
    void RunModal() override {
        dialog_->Show();
        // Without a player Start would never be enabled, so one completed detection has to count
        // as settled there. The wait gives up after 30 seconds.
        const bool settled = hvx::testing::run_event_loop_until(
            [this] { return expectReady_ ? dialog_->StartEnabled() : dialog_->DetectionsDone() > 0; },
            std::chrono::seconds(30));
        // Does not stop the function on a timeout, so the dialog is still closed and start-up can
        // return.
        EXPECT_TRUE(settled) << (expectReady_ ? "never ready" : "no detection ran");
        hvx::testing::run_event_loop_for(std::chrono::milliseconds(100));
        check_(*dialog_);
        dialog_->CloseAction();
        // The weak reference is tested first, because closing may already have deleted the dialog.
        hvx::testing::run_event_loop_until([this] { return !dialog_ || dialog_->Closed(); });
    }
    // Reported as a failure because the check would otherwise be skipped unnoticed.
    void ShowModeless(bool) override { ADD_FAILURE() << "the check runs the dialog modally"; }
    bool StartEnabled() const override { return dialog_ && dialog_->StartEnabled(); }
    // Does nothing, so start-up cannot begin an update while the texts are being checked.
    void Start() override {}
    void Close() override {}
    void RunUntilClosed() override {}

private:
    wxWeakRef<CKvUpdaterDlg> dialog_;
    std::function<void(CKvUpdaterDlg&)> check_;
    bool expectReady_;
};

// Supplies start-up with a dialog that checks itself, and collects messages instead of opening
// boxes that would block an unattended run. The fields must be set before the application runs,
// since CreateMainDialog hands them on to the dialog.
class CheckingUi : public UpdaterUi {
public:
    int ShowMessage(int type, const std::string& text, const std::string&) override {
        messages.push_back(text);
        // Questions get 7, "No", and everything else 1, the same answers as ConsoleUpdaterUi
        // gives.
        return type == kMessageQuestion ? 7 : 1;
    }
    std::unique_ptr<MainDialog> CreateMainDialog(CKvUpdaterApplication& app, int layout) override {
        return std::make_unique<CheckedDialog>(new CKvUpdaterDlg(app, layout), check, expectReady);
    }
    std::function<void(CKvUpdaterDlg&)> check;
    bool expectReady = true;
    std::vector<std::string> messages;
};

// The string of each control, by layout.
std::vector<std::pair<int, int>> TableTexts(DialogLayout layout, bool languageList) {
    // Pairs of control id and string id. These four are expected in each layout; the blocks below
    // add to them, so Advanced has the Standard entries as well.
    std::vector<std::pair<int, int>> texts = {{CKvUpdaterDlg::kIdCurrentLabel, 3141},
                                              {CKvUpdaterDlg::kIdUpgradeLabel, 3142},
                                              {CKvUpdaterDlg::kIdStart, 3146},
                                              {CKvUpdaterDlg::kIdClose, 3147}};
    if (layout != DialogLayout::Minimal) {
        texts.insert(texts.end(), {{CKvUpdaterDlg::kIdFormat, 3145},
                                   {CKvUpdaterDlg::kIdOptionsGroup, 1153},
                                   {CKvUpdaterDlg::kIdVersionGroup, 3154},
                                   {CKvUpdaterDlg::kIdShowDetails, 3143}});
    }
    if (layout == DialogLayout::Advanced) {
        // Two controls may share one string: 1149 labels both the file-system option and control
        // 1093.
        texts.insert(texts.end(), {{CKvUpdaterDlg::kIdFullErase, 1155}, {CKvUpdaterDlg::kIdFileSystemLabel, 1149},
                                   // The panels: groups, then their labels.
                                   {1069, 1127}, {1004, 1136}, {1070, 1142}, {1019, 1148},
                                   {1089, 1130}, {1086, 1133}, {1087, 1135}, {1085, 1137}, {1084, 1138},
                                   {1110, 1139}, {1109, 1140}, {1122, 1147}, {1083, 1141}, {1164, 1166},
                                   {1082, 1143}, {1132, 1160}, {1117, 1158}, {1126, 1159}, {1079, 1146},
                                   {1077, 1145}, {1113, 1152}, {1093, 1149}, {1095, 1151}, {1094, 1150}});
    }
    // The label is expected only when the caller found the language list on show.
    if (languageList)
        texts.push_back({CKvUpdaterDlg::kIdLanguageLabel, 1154});
    return texts;
}

// Gives each test its own simulated bus and a scratch folder holding the sample firmware, then
// runs the real application start-up against them. A test decides whether a player is on the bus
// before its first run.
class LayoutsFit : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HVX_SIM", bus_.root().string().c_str(), 1);
        ::setenv("HVX_SIM_CLOCK_SCALE", "50", 1);
        // The sample deployment's firmware: the versions read from it.
        std::filesystem::copy(hvx::testing::source_path("updater/deploy/sample"), cwd_.path(),
                              std::filesystem::copy_options::recursive);
    }
    // Keeps later tests in the same process from looking at this fixture's bus.
    void TearDown() override { ::unsetenv("HVX_SIM"); }

    void AddPlayer() {
        hvx::sim::SimFolder::CreateOptions c;
        c.description = hvx::sim::player_description(false);
        c.description.extra["return_delay_ms"] = "0";
        hvx::sim::PlayerState state;
        // 64 shifted left by 20 is 67108864 bytes, or 64 MiB.
        state.media_bytes = 64ull << 20;
        c.player = state;
        // An empty string from create means success; otherwise it is the text the failure prints.
        ASSERT_EQ(bus_.create("p", c), "");
    }

    // Runs the program's start-up in `layout` with the user's language from
    // `lang`; `check` gets the dialog once its detection has settled.
    void Run(const char* lang, const char* layoutSwitch, bool ready, const std::function<void(CKvUpdaterDlg&)>& check) {
        UserLocale user(lang);
        auto services = hvx::platform::make_virtual_updater_services(cwd_.path().string());
        // The language is read through the Linux backend and passed to the virtual services, so
        // the LANG handling is tested although the rest of the platform is simulated.
        services->set_user_language(user.Language());
        CheckingUi ui;
        ui.check = check;
        ui.expectReady = ready;
        // Declared after the UI and the services it is given, so it is destroyed before them.
        CKvUpdaterApplication app(ui, *services);
        app.Run(layoutSwitch);
        // A start-up without trouble shows no message, so each one collected counts as a failure,
        // with its text.
        for (const std::string& m : ui.messages)
            ADD_FAILURE() << "message: " << m;
    }

    // Starts the program 27 times, nine languages by three layouts, with a new application and
    // dialog each time.
    void CheckEveryLanguage(bool ready) {
        for (const Locale& l : kLocales) {
            for (auto [layoutSwitch, layout] : {std::pair{"/min", DialogLayout::Minimal},
                                                {"/std", DialogLayout::Standard}, {"/adv", DialogLayout::Advanced}}) {
                SCOPED_TRACE(std::string(l.lang) + " " + layoutSwitch);
                // The layout is copied by name because a structured binding cannot be captured
                // directly before C++20.
                Run(l.lang, layoutSwitch, ready, [&, layout = layout](CKvUpdaterDlg& dialog) {
                    // Built from the table the locale must reach, not from the application's own
                    // resource, so a wrongly chosen language shows up as wrong texts.
                    ProductResources r(l.table);
                    // The ids expected below depend on the layout, so a wrong one ends this check
                    // at once; it leaves only the lambda, and the dialog is still closed.
                    ASSERT_EQ(dialog.Layout(), layout);
                    // FindWindow returns null when the control does not exist, so that is tested
                    // before IsShown.
                    const bool languageList = dialog.FindWindow(CKvUpdaterDlg::kIdLanguage) &&
                                              dialog.FindWindow(CKvUpdaterDlg::kIdLanguage)->IsShown();
                    EXPECT_EQ(Describe(TableTextProblems(dialog, r.resource, TableTexts(layout, languageList))), "");
                    EXPECT_EQ(Describe(TextFitProblems(dialog)), "");
                    if (!ready)
                        return;
                    // Every status text an update shows, in the status field.
                    std::vector<std::string> problems;
                    wxWindow& status = *dialog.FindWindow(CKvUpdaterDlg::kIdStatus);
                    // Runs through kOpNotUpdated itself; codes without a text are skipped below.
                    for (int code = 1; code <= kOpNotUpdated; ++code) {
                        std::string text;
                        r.resource.OperationText(code, text);
                        if (text.empty())
                            continue;
                        // Goes through the dialog's own call instead of setting the label, so the
                        // text is measured as the dialog presents it.
                        dialog.SetOperation(code, 0);
                        for (const std::string& p : TextFitProblems(status))
                            problems.push_back("operation " + std::to_string(code) + ": " + p);
                    }
                    // Problems from all codes are gathered first, each with its code in front, so
                    // one failure lists every text that does not fit.
                    EXPECT_EQ(Describe(problems), "");
                });
            }
        }
    }

    ScratchFolder cwd_;
    hvx::testing::temp_folder dir_;
    // Built from dir_, so it must stay declared after it: members are initialised in order of
    // declaration.
    hvx::sim::SimFolder bus_{dir_.path() / "bus"};
};

// The player is put on the bus before the first start, so each run's detection can find it and
// enable Start.
TEST_F(LayoutsFit, ReadyWithAPlayerInEveryLanguage) {
    AddPlayer();
    CheckEveryLanguage(true);
}

// The bus stays empty, so the check runs after the first detection, and the status texts of an
// update are not tried.
TEST_F(LayoutsFit, WaitingForAPlayerInEveryLanguage) { CheckEveryLanguage(false); }

}  // namespace
