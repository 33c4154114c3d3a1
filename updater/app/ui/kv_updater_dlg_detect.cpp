// The main dialog's background detection: the thread, the search with its
// animation, the panels filled from what was found, and the device-change
// broadcast that wakes it.

#include "platform/clock.h"
#include "platform/platform.h"
#include "updater/app/kv_application.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/ui/kv_ui_resources.h"
#include "updater/app/ui/kv_updater_dlg.h"
#include "updater/app/ui/kv_updater_dlg_poster.h"
#include "updater/device/kv_updater_search.h"
#include "updater/device/kv_usb_msc_dev.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include "updater/app/ui/kv_progress_bar.h"
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace hvx::updater {

namespace {

// The pause is polled in 50 ms sleeps, so 3000 ms takes about 60 of them, and a stop request is
// noticed within roughly one sleep.
constexpr int kBroadcastPauseMs = 3000;
constexpr int kSearchStepMs = 600;
// Labels and values of the media rows in one flat list, because ClearDevicePanels hides them all
// alike. ShowMediaPanel pairs the same ids up again.
const int kNandRows[] = {1132, 1134, 1117, 1120, 1126, 1129, 1081, 1075, 1079, 1097, 1077, 1099};
// Each pair is the label id, which is greyed in or out, then the value id, which takes the text.
// ShowDevicePanels fills the pairs by index, so their order must match its list of values.
const int kDeviceRows[][2] = {{1085, 1065}, {1084, 1067}, {1110, 1092}, {1109, 1091}, {1122, 1123}};
const int kDataRows[][2] = {{1100, 1101}, {1113, 1114}, {1093, 1003}, {1095, 1005}, {1094, 1006}};

// The pause runs on the clock given to the device search when there is one, so both share the same
// time. Otherwise the platform's clock serves.
platform::Clock& ClockOf(CKvUpdater& updater) {
    platform::Clock* clock = updater.SearchDevices().clock;
    return clock ? *clock : platform::clock();
}

}  // namespace

void CKvUpdaterDlg::StartDetectionThread() {
    detection_ = std::make_unique<platform::Thread>([this] { DetectionLoop(); });
}

// One pass of the loop is one detection. The wake event is created set and busy_ starts at 1, so
// the first pass runs without a broadcast and its decrement is balanced. Later passes are started
// by OnDeviceNodesChanged, which raises busy_ before it sets the event.
void CKvUpdaterDlg::DetectionLoop() {
    for (;;) {
        wake_.wait();
        if (stop_.is_set())
            return;
        // After a broadcast the system is given time to finish enumerating
        // the device; Close or START ends the pause.
        if (pauseBeforeDetection_.exchange(false)) {
            platform::Clock& clock = ClockOf(updater_);
            const auto until = clock.now() + std::chrono::milliseconds(kBroadcastPauseMs);
            while (clock.now() < until && !stop_.is_set())
                clock.sleep(std::chrono::milliseconds(50));
            // The pause ended early because of a stop, so no detection runs. The count is lowered
            // here because the normal decrement below is skipped.
            if (stop_.is_set()) {
                --busy_;
                return;
            }
        }
        DetectDevice();
        // Counted before busy_ drops, so whoever sees the detection as finished also sees it in
        // the count.
        ++detections_;
        --busy_;
    }
}

// Fills both strings and returns 0, or reports the error and returns it with both still at
// "0.0.0". A failure to read the player's version is not final: the second branch overwrites err
// with the result of reading the upgrade version alone.
int CKvUpdaterDlg::ReadVersions(std::string& current, std::string& upgrade) {
    current = upgrade = "0.0.0";
    CKvVersionInfo device, files;
    int err = updater_.GetDeviceVersion(device);
    CKvUsbMscDev* msc = updater_.MscDevice();
    // With the player's version read and an unlimited MSC device, the upgrade version comes from
    // the device object. In the other cases the updater is asked for it.
    if (err == 0 && msc && !updater_.IsLimited()) {
        files.CopyFrom(msc->UpgradeProductVersion());
    } else {
        err = updater_.GetUpgradeVersion(&files);
    }
    if (err != 0) {
        // The error must be reported on the window's thread, and this method may run on the
        // detection thread, so it is posted from there.
        if (OnGuiThread())
            app_.ReportError(err);
        else
            Post([this, err] { app_.ReportError(err); });
        return err;
    }
    // Without an MSC device, or with a limited one, the current version stays "0.0.0".
    if (updater_.MscDevice() && !updater_.IsLimited())
        current = device.ToString();
    upgrade = files.ToString();
    return 0;
}

void CKvUpdaterDlg::DetectDevice() {
    Post([this] {
        if (showDetails_)
            showDetails_->Disable();
    });
    // The search animation.
    auto animationStop = std::make_shared<platform::Event>(platform::Event::Reset::Manual);
    SetTotalSteps(1);
    SetOperation(kOpSearching, 10);
    // Each wait that times out steps the bar once, so a search of 2000 ms gets steps at about 600,
    // 1200 and 1800 ms. The bar itself is touched only on the window's thread. The poster is held
    // by shared pointer, so it lives as long as this thread uses it.
    platform::Thread animation([poster = poster_, animationStop, this] {
        while (!animationStop->wait(std::chrono::milliseconds(kSearchStepMs)))
            poster->Post([this] { StepOperationBar(); });
    });
    // The "Microsoft Windows" pop-up closer of newer systems has no
    // counterpart here: no Linux desktop raises such a window while a
    // player is re-enumerated, so the closer stays a seam that does nothing.

    // A player whose media is erased (never initialised, or an update cut
    // off between its erase and the allocation) is found as the update
    // finds it, so that START can initialise it.
    updater_.SearchDevices().mscOptions.acceptUninitializedMedia = true;
    const int result = updater_.FindAndPrepareDevice(0);
    animationStop->set();
    // Waits, for a limited time, until the animation has ended before the results are read.
    animation.wait_for(std::chrono::milliseconds(3000));
    if (cancel_.is_set())
        return;

    std::string current, upgrade;
    const int versions = ReadVersions(current, upgrade);
    const bool open = updater_.IsDeviceOpen();
    KvDeviceDetails details;
    // Everything the panels need is read here, while the device is still open. It is closed
    // further down, before the window's thread shows the results.
    if (open && versions == 0) {
        ReadDeviceDetails(updater_, layout_ == DialogLayout::Advanced, details);
        RefreshDeviceInfo();
        // The data area is left unread for MTP, recovery and HID devices.
        if (!updater_.IsMtp() && !updater_.IsRecovery() && !updater_.IsHid())
            ReadDataArea(updater_, 3, "0x%X", details.dataArea);
    }
    if (open && versions == 0)
        updater_.Log("START button enabled.");
    if (updater_.Mode() != DeviceMode::None)
        updater_.CloseDevice();
    // The results are captured by value, since these locals are gone once this method returns. The
    // open flag is the one taken before CloseDevice.
    Post([=, this] { ApplyDetection(result, versions, current, upgrade, details, open, false); });
}

void CKvUpdaterDlg::ApplyDetection(int result, int versions, const std::string& current, const std::string& upgrade,
                                   const KvDeviceDetails& details, bool open, bool) {
    // Checked again on the window's thread, because Close or an update may have begun after the
    // detection posted its results, and those must not overwrite the window then.
    if (cancel_.is_set() || CKvProgress::IsActive())
        return;
    // Read once, before the calls below change the operation, so the later test still sees what
    // was showing when the result arrived.
    const int op = operation_.load();
    if (op != kOpSearching && op != kOpModeChange) {
        ApplyOperation(kOpNone, 0);
        operationBar_->SetValue(0);
        if (overallBar_)
            overallBar_->SetValue(0);
    }
    lastDetection_ = result;
    if (result != 0)
        app_.ReportError(result);
    // After a failed read the version fields keep their text instead of showing the "0.0.0"
    // placeholders.
    if (versions == 0) {
        current_->ChangeValue(ToWx(current));
        upgrade_->ChangeValue(ToWx(upgrade));
    }
    // START is enabled only with an open device and readable versions. If the device opened but
    // the versions failed, neither branch runs and START and the options keep their state.
    if (!open) {
        current_->ChangeValue(wxString());
        EnableOptions(false);
        start_->Disable();
        if (op == kOpSearching || op == kOpModeChange)
            SetOperation(kOpConnectDevice, 0);
        ClearDevicePanels();
    } else if (versions == 0) {
        details_ = details;
        ShowDevicePanels(details);
        ShowMediaPanel(details);
        ShowDataArea(details.dataArea);
        EnableOptions(true);
        start_->Enable();
        SetOperation(kOpReady, 0);
    }
    if (showDetails_)
        showDetails_->Enable();
}

void CKvUpdaterDlg::ClearDevicePanels() {
    if (layout_ != DialogLayout::Advanced)
        return;
    for (const auto& row : kDeviceRows) {
        SetValue(row[1], std::string());
        SetEnabled(row[0], false);
    }
    SetValue(kIdMode, std::string());
    SetEnabled(kIdModeLabel, false);
    SetValue(kIdProtocol, std::string());
    SetEnabled(kIdProtocolLabel, false);
    SetValue(1073, std::string());
    SetEnabled(1082, false);
    // The data area is the player's too: it greys out with the other panels.
    for (const auto& row : kDataRows) {
        SetValue(row[1], std::string());
        SetEnabled(row[0], false);
    }
    for (int id : kNandRows)
        if (wxWindow* window = FindWindow(id))
            window->Hide();
    Layout();
}

void CKvUpdaterDlg::ShowDevicePanels(const KvDeviceDetails& d) {
    if (layout_ != DialogLayout::Advanced)
        return;
    const std::string* values[] = {&d.chipId, &d.romRevision, &d.externalRam, &d.virtualRam, &d.serial};
    // The index ties the two lists together: entry 0 puts the chip id into 1065, entry 4 the
    // serial into 1123. A device that is not MSC gets each row emptied and greyed.
    for (std::size_t i = 0; i < std::size(kDeviceRows); ++i) {
        if (!d.msc) {
            SetValue(kDeviceRows[i][1], std::string());
            SetEnabled(kDeviceRows[i][0], false);
        } else if (!values[i]->empty()) {
            SetValue(kDeviceRows[i][1], *values[i]);
            SetEnabled(kDeviceRows[i][0], true);
        }
    }
    // Protocol and mode: RefreshDeviceInfo, called while the device was open.
}

// Read from the device on the caller's thread (the search calls it once a
// round), shown on the window's thread.
void CKvUpdaterDlg::RefreshDeviceInfo() {
    // The device is queried here and the lambda takes copies, so showing the values later needs no
    // open device. DetectDevice therefore calls this before CloseDevice.
    if (layout_ != DialogLayout::Advanced || cancel_.is_set())
        return;
    const bool msc = updater_.IsMsc();
    std::string protocol;
    // Major 1 and minor 10 give "1.10". Without an MSC device the text stays empty and the label
    // is greyed.
    if (CKvUsbMscDev* device = updater_.MscDevice(); msc && device) {
        protocol = std::to_string(device->GetProtocolMajor()) + "." + std::to_string(device->GetProtocolMinor());
        updater_.Log("Protocol version: " + protocol);
    }
    const std::string mode = DeviceModeText(updater_.Mode());
    auto show = [this, msc, protocol, mode] {
        SetEnabled(kIdProtocolLabel, msc);
        SetValue(kIdProtocol, protocol);
        SetValue(kIdMode, mode);
        SetEnabled(kIdModeLabel, !mode.empty());
    };
    if (OnGuiThread())
        show();
    else
        Post(show);
}

void CKvUpdaterDlg::ShowMediaPanel(const KvDeviceDetails& d) {
    if (layout_ != DialogLayout::Advanced)
        return;
    // The media type has its own flag for having been read, unlike the rows below, which go by
    // whether their text is empty.
    SetValue(1073, d.mediaTypeRead ? d.mediaType : std::string());
    SetEnabled(1082, d.mediaTypeRead);
    const std::pair<int, const std::string*> rows[] = {
        {1132, &d.chipSelects}, {1117, &d.manufacturer}, {1126, &d.cellType},
        {1081, &d.nandId},      {1079, &d.capacity},     {1077, &d.pageSize},
    };
    // Runs parallel to the rows above: entry 2 pairs label 1126 with value 1129, so an empty cell
    // type hides both. A new row needs an entry in both lists and in kNandRows.
    const int values[] = {1134, 1120, 1129, 1075, 1097, 1099};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const bool shown = !rows[i].second->empty();
        FindWindow(rows[i].first)->Show(shown);
        FindWindow(values[i])->Show(shown);
        SetValue(values[i], *rows[i].second);
    }
    Layout();
    Fit();
}

void CKvUpdaterDlg::ShowDataArea(const KvDataArea& area) {
    if (!area.known)
        return;
    if (layout_ != DialogLayout::Advanced)
        return;
    // The choices depend on the size and sector figures just read and on the configured file
    // system, so the list is rebuilt for each known data area.
    RebuildFileSystemList(OfferFileSystems(area.freeBytes, area.totalMegabytes, area.sectorSizeValue,
                                           area.sectorCountValue, updater_.Config()->FileSystem()));
    for (const auto& row : kDataRows)
        SetEnabled(row[0], true);
    // Id 1100 stands first in its pair, where the other rows have their label, but it takes the
    // drive's text. The total beside it goes to 1101.
    SetValue(1100, area.drive);
    SetValue(1003, area.fileSystem);
    SetValue(1005, area.sectorSize);
    SetValue(1006, area.sectorCount);
    SetValue(1101, area.total);
    SetValue(1114, area.free);
}

void CKvUpdaterDlg::OnDeviceNodesChanged() {
    if (!detection_ || closed_ || stop_.is_set())
        return;
    int idle = 0;
    // Moves busy_ from 0 to 1 in one step, so a burst of broadcasts yields one detection: the
    // first raises it, and a second during the pause finds 1 and returns.
    if (!busy_.compare_exchange_strong(idle, 1))
        return;  // a detection is pending or running: this one is dropped
    if (showDetails_)
        showDetails_->Disable();
    // START stays off until ApplyDetection has found the player again, since the device may have
    // gone or changed.
    start_->Disable();
    EnableOptions(false);
    // The window is searching from now on, through the pause as well.
    operation_ = kOpSearching;
    ApplyOperation(kOpSearching, 10);
    // Must be set before the wake event, because the loop takes and clears this flag as soon as it
    // wakes.
    pauseBeforeDetection_ = true;
    wake_.set();
}

}  // namespace hvx::updater
