// The version details window ("Show details"): its rows from the drive table
// and the two version arrays, and the whole action on the virtual bus with a
// player in hostlink mode and with none.

#include "test_support/wx_test_support.h"
#include "updater/app/ui/kv_version_details_dlg.h"
#include "updater/app/ui/tests/window_fit.h"
#include "updater/device/tests/search_rig.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/settings.h>
#include <wx/wx.h>

#include <filesystem>
#include <functional>

using namespace hvx::updater;
using namespace hvx::updater::testing;
namespace sim = hvx::sim;

namespace {

std::unique_ptr<CKvVersionInfoPtrArray> Versions(std::initializer_list<std::array<unsigned, 3>> triples,
                                                 std::set<std::size_t> bound = {}) {
    auto array = std::make_unique<CKvVersionInfoPtrArray>(triples.size());
    std::size_t i = 0;
    for (auto [major, minor, revision] : triples) {
        CKvVersionInfo* v = array->GetAt(i);
        v->SetMajor(major);
        v->SetMinor(minor);
        v->SetRevision(revision);
        v->SetFromResource(bound.count(i) != 0);
        ++i;
    }
    return array;
}

std::vector<std::string> Cells(wxListCtrl& list, long row) {
    std::vector<std::string> out;
    for (int c = 0; c < list.GetColumnCount(); ++c)
        out.push_back(list.GetItemText(row, c).utf8_string());
    return out;
}

using Table = std::vector<std::vector<std::string>>;

Table Rows(wxListCtrl& list) {
    Table out;
    for (long r = 0; r < list.GetItemCount(); ++r)
        out.push_back(Cells(list, r));
    return out;
}

// Rows start at the first firmware image (tag 0, else 0x50); a system drive
// before it still takes its place in the arrays, which hold one record per
// system drive in table order; the updater entry has no row.
TEST(VersionDetailsRows, FromTheDriveTableAndBothArrays) {
    struct Case {
        const char* name;
        std::vector<std::string> table;
        bool withCurrent, withUpgrade;
        std::vector<VersionDetailsRow> rows;
    };
    const std::vector<std::string> plain = kSampleTable;
    const std::vector<std::string> bootFirst = {
        "boot.sb,Boot Manager,1,0x40,0",   ",Data,0,0x0A,0", "firmware.sb,Firmware Img 1,1,0x50,0",
        "res.sb,Resources,1,0x60,0", "updater.sb,Updater,1,0xFF,0",
    };
    const std::vector<std::string> emptyTagFirst = {
        "a.sb,Alpha,1,0x50,0", "b.sb,Beta,1,0x00,0", "c.sb,Gamma,1,0x60,0", "updater.sb,Updater,1,0xFF,0",
    };
    const std::vector<Case> cases = {
        {"sample table", plain, true, true,
         {{"Firmware Img 1", "001.002.003", "004.005.006", "/folder/firmware.sb"},
          {"Firmware Img 2", "000.000.001", "000.000.002", "< firmware.sb >"},
          {"Firmware Img 3", "010.020.030", "040.050.060", "/folder/firmware.sb"}}},
        {"no arrays", plain, false, false,
         {{"Firmware Img 1", "0.0.0", "0.0.0", "/folder/firmware.sb"},
          {"Firmware Img 2", "0.0.0", "0.0.0", "/folder/firmware.sb"},
          {"Firmware Img 3", "0.0.0", "0.0.0", "/folder/firmware.sb"}}},
        {"only the files", plain, false, true,
         {{"Firmware Img 1", "0.0.0", "004.005.006", "/folder/firmware.sb"},
          {"Firmware Img 2", "0.0.0", "000.000.002", "< firmware.sb >"},
          {"Firmware Img 3", "0.0.0", "040.050.060", "/folder/firmware.sb"}}},
        {"boot drive before the first image", bootFirst, true, true,
         {{"Firmware Img 1", "000.000.001", "000.000.002", "< firmware.sb >"},
          {"Resources", "010.020.030", "040.050.060", "/folder/res.sb"}}},
        {"the tag 0 entry is the first image", emptyTagFirst, true, true,
         {{"Beta", "000.000.001", "000.000.002", "< b.sb >"}, {"Gamma", "010.020.030", "040.050.060", "/folder/c.sb"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterRig rig;
        LogLines log;
        ProgressCalls progress;
        rig.MakeUpdater(c.table, log, progress);
        auto current = Versions({{1, 2, 3}, {0, 0, 1}, {10, 20, 30}});
        auto upgrade = Versions({{4, 5, 6}, {0, 0, 2}, {40, 50, 60}}, {1});
        auto rows = BuildVersionDetailsRows(*rig.updater, c.withCurrent ? current.get() : nullptr,
                                            c.withUpgrade ? upgrade.get() : nullptr, "/folder");
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].description, c.rows[i].description) << i;
            EXPECT_EQ(rows[i].currentVersion, c.rows[i].currentVersion) << i;
            EXPECT_EQ(rows[i].upgradeVersion, c.rows[i].upgradeVersion) << i;
            EXPECT_EQ(rows[i].fileText, c.rows[i].fileText) << i;
        }
    }
}

// Runs `inspect` on the window when it is shown modally, then closes it
// with its OK button as a user would.
class DetailsHook : public wxModalDialogHook {
public:
    explicit DetailsHook(std::function<void(CKvVersionDetailsDlg&)> inspect) : inspect_(std::move(inspect)) {
        Register();
    }
    ~DetailsHook() override { Unregister(); }
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override {
        ++shown;
        if (auto* details = dynamic_cast<CKvVersionDetailsDlg*>(dialog)) {
            details->Show();
            hvx::testing::run_event_loop_for(std::chrono::milliseconds(100));
            inspect_(*details);
            details->Hide();
        }
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<void(CKvVersionDetailsDlg&)> inspect_;
};

// The main dialog's "Show details" button, disabled while the action runs.
struct Parent {
    Parent() : frame(new wxFrame(nullptr, wxID_ANY, "parent")), button(new wxButton(frame, 1017, "Show details")) {}
    ~Parent() { frame->Destroy(); }
    wxFrame* frame;
    wxButton* button;
};

class VersionDetailsAction : public ::testing::Test {
protected:
    // A firmware file whose short header carries 2.3.4 as its versions.
    void FirmwareFile() { WriteFile("firmware.sb", sim::make_updater_image(4096, 2, 3, 4)); }

    // Gives the player's three firmware drives the versions 1.0.5, 1.0.6, 1.0.7.
    void PlayerVersions() {
        auto state = rig.bus.player_state("p");
        ASSERT_TRUE(state);
        std::uint16_t revision = 5;
        for (auto& drive : state->drives)
            if (drive.type == sim::kSystemDrive)
                drive.component = sim::DriveVersion{1, 0, revision++};
        ASSERT_EQ(rig.bus.write_player_state("p", *state), "");
    }

    int Run(const std::function<void(CKvVersionDetailsDlg&)>& inspect) {
        DetailsHook hook([&](CKvVersionDetailsDlg& dialog) {
            EXPECT_FALSE(parent.button->IsEnabled());
            inspect(dialog);
        });
        int result = ShowVersionDetails(parent.frame, rig.U(), [this](int code) { reported.push_back(code); });
        EXPECT_EQ(hook.shown, 1);
        EXPECT_TRUE(parent.button->IsEnabled());
        EXPECT_FALSE(rig.U().IsDeviceOpen());
        return result;
    }

    std::string Folder() const { return std::filesystem::current_path().string(); }

    SearchRig rig;
    Parent parent;
    std::vector<int> reported;
};

TEST_F(VersionDetailsAction, PlayerInHostlinkModeShowsItsVersionsBesideTheFiles) {
    rig.Make(sim::PlayerMode::Hostlink);
    PlayerVersions();
    FirmwareFile();
    Table current, upgrade;
    wxString caption;
    EXPECT_EQ(Run([&](CKvVersionDetailsDlg& d) {
                  current = Rows(*d.CurrentList());
                  upgrade = Rows(*d.UpgradeList());
                  caption = d.GetTitle();
                  EXPECT_EQ(Describe(TextFitProblems(d, {{{CKvVersionDetailsDlg::kIdUpgradeList, 2}}})), "");
              }),
              0);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(caption, "Firmware Version Details");
    const std::string file = Folder() + "/firmware.sb";
    EXPECT_EQ(current, (Table{{"Firmware Img 1", "001.000.005"},
                              {"Firmware Img 2", "001.000.006"},
                              {"Firmware Img 3", "001.000.007"}}));
    EXPECT_EQ(upgrade, (Table{{"Firmware Img 1", "002.003.004", file},
                              {"Firmware Img 2", "002.003.004", file},
                              {"Firmware Img 3", "002.003.004", file}}));
}

// No player: "0.0.0" for the current versions, the files' versions beside
// them, and "not connected" goes to the report as -54 (which shows no box).
TEST_F(VersionDetailsAction, NoPlayerShowsTheFilesVersions) {
    rig.Updater(SearchOptions());
    FirmwareFile();
    Table current, upgrade;
    const int result = Run([&](CKvVersionDetailsDlg& d) {
        current = Rows(*d.CurrentList());
        upgrade = Rows(*d.UpgradeList());
    });
    EXPECT_EQ(result, -54);
    EXPECT_EQ(reported, std::vector<int>{-54});
    const std::string file = Folder() + "/firmware.sb";
    EXPECT_EQ(current, (Table{{"Firmware Img 1", "0.0.0"}, {"Firmware Img 2", "0.0.0"}, {"Firmware Img 3", "0.0.0"}}));
    EXPECT_EQ(upgrade, (Table{{"Firmware Img 1", "002.003.004", file},
                              {"Firmware Img 2", "002.003.004", file},
                              {"Firmware Img 3", "002.003.004", file}}));
}

// A player with limited firmware is found but keeps its versions: the files'
// versions show, and finding it is no error.
TEST_F(VersionDetailsAction, LimitedPlayerShowsTheFilesVersionsWithoutAnError) {
    sim::PlayerState limited;
    limited.protocol_major = 2;
    rig.Make(sim::PlayerMode::Hostlink, {}, SearchOptions(), limited);
    FirmwareFile();
    Table current, upgrade;
    EXPECT_EQ(Run([&](CKvVersionDetailsDlg& d) {
                  current = Rows(*d.CurrentList());
                  upgrade = Rows(*d.UpgradeList());
              }),
              0);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(current, (Table{{"Firmware Img 1", "0.0.0"}, {"Firmware Img 2", "0.0.0"}, {"Firmware Img 3", "0.0.0"}}));
    ASSERT_EQ(upgrade.size(), 3u);
    EXPECT_EQ(upgrade[0][1], "002.003.004");
}

// No player and a firmware file missing: the search and the files both fail
// on it; its error (-11, naming the file) is reported once, and the window
// still opens.
TEST_F(VersionDetailsAction, MissingFileIsReportedAndTheWindowStillOpens) {
    rig.Updater(SearchOptions());
    std::filesystem::remove("firmware.sb");
    Table upgrade;
    const int result = Run([&](CKvVersionDetailsDlg& d) { upgrade = Rows(*d.UpgradeList()); });
    EXPECT_EQ(result, -11);
    EXPECT_EQ(reported, std::vector<int>{-11});
    EXPECT_EQ(upgrade.size(), 3u);
    EXPECT_EQ(upgrade[0][1], "0.0.0");
}

// The lists select whole rows; the column shares of each list, the last one
// leaving room for a vertical scroll bar, also after the window grows.
TEST(VersionDetailsWindow, ColumnsShareTheListWidth) {
    UpdaterRig rig;
    LogLines log;
    ProgressCalls progress;
    rig.MakeUpdater(kSampleTable, log, progress);
    CKvVersionDetailsDlg dialog(nullptr, *rig.updater, {});
    dialog.Show();
    for (int grow : {0, 200}) {
        SCOPED_TRACE(grow);
        dialog.SetSize(dialog.GetSize() + wxSize(grow, 0));
        hvx::testing::run_event_loop_for(std::chrono::milliseconds(150));
        const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &dialog);
        wxListCtrl& current = *dialog.CurrentList();
        const int cw = current.GetClientSize().x;
        EXPECT_EQ(current.GetColumnCount(), 2);
        EXPECT_EQ(current.GetColumnWidth(0), cw / 2);
        EXPECT_EQ(current.GetColumnWidth(0) + current.GetColumnWidth(1), cw - bar);
        wxListCtrl& upgrade = *dialog.UpgradeList();
        const int uw = upgrade.GetClientSize().x;
        EXPECT_EQ(upgrade.GetColumnCount(), 3);
        EXPECT_EQ(upgrade.GetColumnWidth(0), uw * 27 / 100);
        EXPECT_EQ(upgrade.GetColumnWidth(1), uw * 20 / 100);
        EXPECT_EQ(upgrade.GetColumnWidth(0) + upgrade.GetColumnWidth(1) + upgrade.GetColumnWidth(2), uw - bar);
    }
    EXPECT_TRUE(dialog.CurrentList()->HasFlag(wxLC_REPORT));
    EXPECT_TRUE(dialog.CurrentList()->HasFlag(wxLC_SINGLE_SEL));
    dialog.Hide();
}

}  // namespace
