/*
 * Gathers the firmware versions on the player and those of the upgrade, and shows them in a modal
 * window with two lists. ShowVersionDetails drives it: it searches for the player, reads both
 * version arrays from it or falls back to the firmware files, and closes the device before the
 * window opens. BuildVersionDetailsRows joins the arrays with the configuration's drive table into
 * plain strings, so the dialog needs no device. The dialog fills its lists first and then derives
 * their width and column shares from the contents.
 */
#include "updater/app/ui/kv_version_details_dlg.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_drive_table.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/ui/kv_ui_resources.h"
#include "updater/device/kv_usb_msc_dev.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace hvx::updater {

namespace {

constexpr int kIdShowDetails = 1017;
// Counts as a found player: the versions are still read and this code itself is not reported.
constexpr int kFoundMediaNotInitialised = -43;
constexpr int kNotConnected = -22;
constexpr int kDeviceRemoved = -54;

std::string Text(CKvResource* resource, int id) {
    std::string text;
    if (resource)
        resource->LoadString(id, text);
    return text;
}

// A null array and a missing record both read "0.0.0". When fromResource is given it is written in
// either case, and is false if there is no record.
std::string VersionText(const CKvVersionInfoPtrArray* versions, std::size_t position, bool* fromResource = nullptr) {
    const CKvVersionInfo* v = versions ? versions->GetAt(position) : nullptr;
    if (fromResource)
        *fromResource = v && v->FromResource();
    return v ? v->ToString() : std::string("0.0.0");
}

// A list that selects whole rows, with its columns titled.
wxListCtrl* MakeList(wxWindow* parent, int id, CKvResource* resource, std::initializer_list<int> titleIds) {
    auto* list = new wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
    int column = 0;
    for (int titleId : titleIds)
        list->InsertColumn(column++, ToWx(Text(resource, titleId)));
    return list;
}

}  // namespace

std::vector<VersionDetailsRow> BuildVersionDetailsRows(CKvUpdater& updater, const CKvVersionInfoPtrArray* current,
                                                       const CKvVersionInfoPtrArray* upgrade,
                                                       const std::string& currentFolder) {
    std::vector<VersionDetailsRow> rows;
    const CKvConfigInfo* config = updater.Config();
    if (!config)
        return rows;
    std::uint8_t firstImage = 0xFF;
    // FindFirstImage is asked only when FindEmptyTag fails. If both fail there is no starting
    // entry, and the window opens with empty lists.
    if (config->FindEmptyTag(firstImage) != 0 && config->FindFirstImage(firstImage) != 0)
        return rows;
    // Both arrays hold one record per system drive in table order, so a
    // row's records are found by the drive's place among the system drives.
    std::size_t position = 0;
    for (int i = 0; i < config->EntryCount(); ++i) {
        std::int8_t type = 0;
        std::uint8_t tag = 0;
        // Entries skipped here use up no position, since the version arrays have no record for
        // them.
        if (config->TypeOf(i, type) != 0 || type != kDriveSystem || config->TagOf(i, tag) != 0 || tag == kTagUpdater)
            continue;
        // Counted before the test for the first image, so that earlier system drives still use up
        // their records. With system drives at entries 1, 2 and 4 and firstImage 2, entry 1 takes
        // position 0 and is skipped, while entries 2 and 4 read records 1 and 2.
        const std::size_t here = position++;
        if (i < firstImage)
            continue;
        VersionDetailsRow row;
        std::string file;
        config->DescriptionOf(i, row.description);
        config->FileNameOf(i, file);
        row.currentVersion = VersionText(current, here);
        bool bound = false;
        row.upgradeVersion = VersionText(upgrade, here, &bound);
        if (bound)
            row.fileText = "< " + file + " >";
        else
            row.fileText = (std::filesystem::path(currentFolder) / file).string();
        rows.push_back(std::move(row));
    }
    return rows;
}

int ShowVersionDetails(wxWindow* parent, CKvUpdater& updater, const ReportErrorFn& report) {
    wxWindow* button = parent ? parent->FindWindow(kIdShowDetails) : nullptr;
    // Stays disabled until the window has closed; no return lies between here and the matching
    // Enable.
    if (button)
        button->Disable();
    auto reportError = [&](int code) {
        if (report)
            report(code);
        else
            updater.Log("Version details: error " + std::to_string(code));
    };

    int result = 0;
    std::unique_ptr<CKvVersionInfoPtrArray> current, upgrade;
    const int found = updater.FindMscDevice(SearchKind::Any);
    updater.ReleaseDrives();
    // A limited updater skips the player without an error and takes the upgrade versions from the
    // files below.
    if ((found == 0 || found == kFoundMediaNotInitialised) && updater.MscDevice() && !updater.IsLimited()) {
        current = updater.MscDevice()->GetSystemDriveVersions(false);
        upgrade = updater.MscDevice()->GetSystemDriveVersions(true);
    } else if (found == kNotConnected) {
        // A search result of -22 is thus reported and returned as -54; other failures keep their
        // own code.
        result = kDeviceRemoved;
    } else if (found != 0 && found != kFoundMediaNotInitialised) {
        result = found;
    }
    if (result != 0)
        reportError(result);
    // If either array is missing both are dropped, so the rows never mix the two sources. The
    // current versions then stay null and read "0.0.0".
    if (!current || !upgrade) {
        current.reset();
        upgrade.reset();
        // A firmware file the search already failed on is reported once.
        if (int err = updater.GetUpgradeVersions(nullptr, &upgrade); err != 0) {
            // A different second error is reported as well and replaces the first as the return
            // value.
            if (err != result)
                reportError(err);
            result = err;
        }
    }
    updater.CloseDevice();

    // With the error code overload a failure gives an empty path instead of an exception, and the
    // rows then show the bare file name.
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    {
        CKvVersionDetailsDlg dialog(parent, updater,
                                    BuildVersionDetailsRows(updater, current.get(), upgrade.get(), folder));
        dialog.ShowModal();
    }
    if (button)
        button->Enable();
    return result;
}

CKvVersionDetailsDlg::CKvVersionDetailsDlg(wxWindow* parent, CKvUpdater& updater,
                                           const std::vector<VersionDetailsRow>& rows)
    : wxDialog(parent, wxID_ANY, ToWx(Text(updater.Resource(), 3154)), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    CKvResource* resource = updater.Resource();
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* currentBox = new wxStaticBoxSizer(new wxStaticBox(this, kIdCurrentGroup, ToWx(Text(resource, 3148))),
                                            wxVERTICAL);
    current_ = MakeList(currentBox->GetStaticBox(), kIdCurrentList, resource, {1161, 1162});
    currentBox->Add(current_, 1, wxEXPAND | wxALL, FromDIP(4));
    top->Add(currentBox, 1, wxEXPAND | wxALL, FromDIP(8));

    auto* upgradeBox = new wxStaticBoxSizer(new wxStaticBox(this, kIdUpgradeGroup, ToWx(Text(resource, 3151))),
                                            wxVERTICAL);
    upgrade_ = MakeList(upgradeBox->GetStaticBox(), kIdUpgradeList, resource, {1161, 1162, 1163});
    upgradeBox->Add(upgrade_, 1, wxEXPAND | wxALL, FromDIP(4));
    top->Add(upgradeBox, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));

    auto* ok = new wxButton(this, kIdOk, ToWx(Text(resource, 3155)));
    ok->SetDefault();
    top->Add(ok, 0, wxALIGN_RIGHT | wxALL, FromDIP(8));
    // kIdOk is not wxID_OK, so the dialog has to be told that this button both confirms and
    // answers Escape.
    SetAffirmativeId(kIdOk);
    SetEscapeId(kIdOk);

    // Both lists get their rows in the same order, so a row number means the same drive in each.
    for (const VersionDetailsRow& row : rows) {
        const long c = current_->InsertItem(current_->GetItemCount(), ToWx(row.description));
        current_->SetItem(c, 1, ToWx(row.currentVersion));
        const long u = upgrade_->InsertItem(upgrade_->GetItemCount(), ToWx(row.description));
        upgrade_->SetItem(u, 1, ToWx(row.upgradeVersion));
        upgrade_->SetItem(u, 2, ToWx(row.fileText));
    }

    // The columns are shares of their list: the lists are made wide enough
    // that each share holds its title and its texts in this language's font.
    const int width = std::max(FromDIP(420), NeededListWidth(rows));
    // The minimum sizes must be set before SetSizerAndFit, which derives the dialog's size from
    // them.
    current_->SetMinSize(wxSize(width, FromDIP(110)));
    upgrade_->SetMinSize(wxSize(width, FromDIP(110)));
    SetSizerAndFit(top);
    SizeColumns();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // Deferred so that the sizer has laid the lists out first; measured right here, their
        // client widths could still be the old ones.
        CallAfter([this] { SizeColumns(); });
    });
    CentreOnParent();
}

// Works back from the shares in SizeColumns to a list width, so the two must change together. File
// texts are not measured, as their column takes whatever is left.
int CKvVersionDetailsDlg::NeededListWidth(const std::vector<VersionDetailsRow>& rows) const {
    // GTK's cell padding on both sides of a column's text.
    const int padding = FromDIP(12);
    auto extent = [this](wxListCtrl* list, const std::string& text) {
        return list->GetTextExtent(ToWx(text)).GetWidth();
    };
    auto title = [](wxListCtrl* list, int column) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(column, item);
        return item.GetText().utf8_string();
    };
    int description = extent(current_, title(current_, 0)), version = extent(current_, title(current_, 1));
    description = std::max(description, extent(upgrade_, title(upgrade_, 0)));
    version = std::max(version, extent(upgrade_, title(upgrade_, 1)));
    for (const VersionDetailsRow& row : rows) {
        description = std::max(description, extent(upgrade_, row.description));
        version = std::max({version, extent(upgrade_, row.currentVersion), extent(upgrade_, row.upgradeVersion)});
    }
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    // A list's client area is its width less the frame; a few pixels cover it.
    const int frame = FromDIP(4);
    const int forCurrent = 2 * (std::max(description, version) + padding) + scrollBar;
    // Adding 1 makes up for the integer divisions here and in SizeColumns. For 163 pixels of
    // description with padding, 16300 / 27 gives 603, whose 27 percent is only 162; 604 gives 163.
    const int forUpgrade = std::max((description + padding) * 100 / 27, (version + padding) * 100 / 20) + 1;
    return std::max(forCurrent, forUpgrade + scrollBar) + frame;
}

// Column widths as shares of the list, the last column leaving room for a
// vertical scroll bar.
void CKvVersionDetailsDlg::SizeColumns() {
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    const int cw = current_->GetClientSize().GetWidth();
    current_->SetColumnWidth(0, cw / 2);
    // A client width of 400 with a 15 pixel scroll bar gives columns of 200 and 185.
    current_->SetColumnWidth(1, cw - cw / 2 - scrollBar);
    const int uw = upgrade_->GetClientSize().GetWidth();
    const int description = uw * 27 / 100;
    const int version = uw * 20 / 100;
    upgrade_->SetColumnWidth(0, description);
    upgrade_->SetColumnWidth(1, version);
    // Taking the remainder instead of a percentage makes the columns add up exactly to the width
    // less the scroll bar: 600 gives 162, 120 and 303 with a 15 pixel bar.
    upgrade_->SetColumnWidth(2, uw - description - version - scrollBar);
}

}  // namespace hvx::updater
