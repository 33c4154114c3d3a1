#pragma once
// The version details window behind "Show details": the firmware versions on
// the player beside the versions of the firmware files, one row per system
// drive, starting at the first firmware image.

#include "updater/app/kv_version_info.h"

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

class wxListCtrl;
class wxWindow;

namespace hvx::updater {

class CKvUpdater;

// Reports a program error as the application does (box and log line).
using ReportErrorFn = std::function<void(int code)>;

// What the two lists show.
struct VersionDetailsRow {
    std::string description;
    std::string currentVersion;
    std::string upgradeVersion;
    std::string fileText;  // "<folder>\<file>", or "< file >" for a bound image
};

// The rows of the window: one per system drive entry from the first
// firmware image on; a version missing from an array reads "0.0.0" (either
// array may be null).
std::vector<VersionDetailsRow> BuildVersionDetailsRows(CKvUpdater& updater, const CKvVersionInfoPtrArray* current,
                                                       const CKvVersionInfoPtrArray* upgrade,
                                                       const std::string& currentFolder);

// The "Show details" action: disables the parent's "Show details" button
// (id 1017) while it runs, opens the player when one is there for its
// versions (else the upgrade versions come from the files), reports an error
// through `report` (when empty, only the log gets it), closes the player and
// shows the window modally. Returns 0 or the error that was reported; the
// window is shown either way.
int ShowVersionDetails(wxWindow* parent, CKvUpdater& updater, const ReportErrorFn& report = {});

// Template 103.
class CKvVersionDetailsDlg : public wxDialog {
public:
    enum { kIdCurrentGroup = 1051, kIdCurrentList = 1052, kIdUpgradeList = 1053, kIdUpgradeGroup = 1054,
           kIdOk = 1 };

    CKvVersionDetailsDlg(wxWindow* parent, CKvUpdater& updater, const std::vector<VersionDetailsRow>& rows);

    wxListCtrl* CurrentList() const { return current_; }
    wxListCtrl* UpgradeList() const { return upgrade_; }

private:
    void SizeColumns();
    // The list width at which every column share holds its texts.
    int NeededListWidth(const std::vector<VersionDetailsRow>& rows) const;

    wxListCtrl* current_ = nullptr;
    wxListCtrl* upgrade_ = nullptr;
};

}  // namespace hvx::updater
