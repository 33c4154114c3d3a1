#pragma once
// CKvUpdaterDlg: the updater's main window in its minimal, standard and
// advanced layouts. It is the progress sink of the update, the face the
// update road asks its questions through, and it keeps a detection thread
// that looks for players in the background until START.
//
// Threads: the window's own thread runs START and the whole update (the sink
// keeps the window alive by processing events); the detection thread runs
// the search and reads the panels' values from the device, and hands every
// change of a control to the window's thread; the two animation threads only
// ask the window's thread to step the operation bar.

#include "platform/sync.h"
#include "updater/app/kv_progress.h"
#include "updater/app/ui/kv_device_details.h"
#include "updater/app/ui/kv_dialog_rules.h"
#include "updater/device/kv_update_road.h"

#include <wx/dialog.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

namespace hvx::updater {

class CKvUpdaterApplication;
class CKvColorLabel;
class CKvProgressBar;

class CKvUpdaterDlg : public wxDialog, public CKvProgress, public KvUpdateFace {
public:
    // Control ids.
    enum {
        kIdClose = 1, kIdStart = 1012, kIdCurrentLabel = 1010, kIdCurrent = 1015, kIdUpgradeLabel = 1001,
        kIdUpgrade = 1016, kIdOperationBar = 1011, kIdStatus = 1013, kIdWarning = 1057, kIdOverallBar = 1014,
        kIdFormat = 1008, kIdOptionsGroup = 1007, kIdShowDetails = 1017, kIdVersionGroup = 1018,
        kIdFullErase = 1062, kIdLanguage = 1060, kIdLanguageLabel = 1061, kIdFileSystem = 1072,
        kIdFileSystemLabel = 1071, kIdDownloadDetails = 1102, kIdProtocolLabel = 1164, kIdProtocol = 1165,
        kIdModeLabel = 1083, kIdMode = 1066, kIdAbout = 16,
    };

    CKvUpdaterDlg(CKvUpdaterApplication& app, int layout, wxWindow* parent = nullptr);
    ~CKvUpdaterDlg() override;

    // CKvProgress.
    void SetTotalSteps(int steps) override;
    void ReportDriveOperation(int base, int value, int driveIndex) override;
    void SetOperation(int code, int value) override;
    void KeepAlive(int) override;
    void StepIt() override;
    void RefreshDeviceInfo() override;
    int Begin() override;
    void End() override;

    // KvUpdateFace.
    bool Minimal() const override { return layout_ == DialogLayout::Minimal; }
    bool FormatDataChecked() const override;
    void CheckFormatData() override;
    bool FullEraseShown() const override { return layout_ == DialogLayout::Advanced; }
    bool FullEraseChecked() const override;
    void CheckFullErase() override;
    bool AskYesNo(int id) override;
    bool GoOnWithout(const std::vector<KvUnkeptFile>& files) override;
    void ResetProgress() override;
    void ReportError(int code) override;
    void RefreshVersions() override;
    void RefreshMediaDetails() override;

    // The START action (button, or the application's autostart).
    void OnStart();
    // The Close action (button, close box, end of an autoquit run).
    void CloseAction();
    bool StartEnabled() const;
    void SetModalRun(bool modal) { modal_ = modal; }
    // True once the window has been closed (modal run ended or destroyed).
    bool Closed() const { return closed_; }

    // The device-change broadcast; called on the window's thread.
    void OnDeviceNodesChanged();
    void DumpDetails(bool all);

    DialogLayout Layout() const { return layout_; }
    int CurrentOperation() const { return operation_.load(); }
    // Detections run so far and whether one is pending or running.
    int DetectionsDone() const { return detections_.load(); }
    bool DetectionBusy() const { return busy_.load() != 0; }
    bool CancelSet() const { return cancel_.is_set(); }
    // The result of the last detection shown (0 when it found nothing wrong).
    int LastDetectionResult() const { return lastDetection_; }
    const KvDeviceDetails& Details() const { return details_; }
    // How long Close waits for the detection thread (tests shorten nothing:
    // the bound is the product's).
    static constexpr int kCloseWaitMs = 10000;

private:
    struct Poster;

    // Construction (kv_updater_dlg_layout.cpp).
    void BuildControls();
    void BuildPanels(wxWindow* parent, class wxSizer* column);
    void SetTexts();
    wxString Text(int id) const;

    // Detection (kv_updater_dlg_detect.cpp).
    void StartDetectionThread();
    void DetectionLoop();
    void DetectDevice();
    void ApplyDetection(int result, int versionsResult, const std::string& current, const std::string& upgrade,
                        const KvDeviceDetails& details, bool open, bool pauseFirst);
    void ShowDevicePanels(const KvDeviceDetails& details);
    void ShowMediaPanel(const KvDeviceDetails& details);
    void ShowDataArea(const KvDataArea& area);
    void ClearDevicePanels();
    bool StopDetection(int waitMs);
    void ResumeDetection();
    int ReadVersions(std::string& current, std::string& upgrade);

    // On the window's thread.
    void Post(std::function<void()> call);
    void ApplyOperation(int code, int value);
    void StepOperationBar();
    void EnableOptions(bool on);
    void SetEnabled(int id, bool on);
    void SetValue(int id, const std::string& text);
    void Pump();
    bool OnGuiThread() const;
    // The sink does nothing more: Close was pressed and no update holds the window.
    bool SinkClosed() const;

    void OnStartButton(wxCommandEvent&);
    void OnCloseButton(wxCommandEvent&);
    void OnCloseWindow(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnFormatClicked(wxCommandEvent&);
    void OnFullEraseClicked(wxCommandEvent&);
    void OnLanguageChosen(wxCommandEvent&);
    void OnFileSystemChosen(wxCommandEvent&);
    void OnShowDetails(wxCommandEvent&);
    void OnContextMenu(wxContextMenuEvent&);
    // "&About <title>" (string 3101), or "&About " without a title.
    wxString AboutEntry();
    void EndWindow();
    KvDumpSettings DumpSettings(bool all) const;
    void RebuildFileSystemList(const FileSystemOffer& offer);

    CKvUpdaterApplication& app_;
    CKvUpdater& updater_;
    DialogLayout layout_;
    bool modal_ = true;
    bool closed_ = false;
    bool closeRequested_ = false;
    std::uint16_t flags_ = 0;

    platform::Event cancel_{platform::Event::Reset::Manual};
    platform::Event stop_{platform::Event::Reset::Manual};
    platform::Event wake_{platform::Event::Reset::Auto, true};
    std::unique_ptr<platform::Thread> detection_;
    // Raised from 0 to 1 before a detection is woken, lowered after it; the
    // first detection is pending from creation.
    std::atomic<int> busy_{1};
    std::atomic<bool> pauseBeforeDetection_{false};
    std::atomic<int> detections_{0};
    std::shared_ptr<Poster> poster_;

    // The update animation: the operation bar is shared through this mutex.
    std::shared_ptr<std::timed_mutex> animationMutex_;

    std::atomic<int> operation_{0};
    std::atomic<int> operationValue_{0};
    int totalSteps_ = 0;
    int lastRoadReport_ = 0;
    int lastDetection_ = 0;
    std::vector<std::uint16_t> languages_;
    KvDeviceDetails details_;

    wxButton* start_ = nullptr;
    wxButton* close_ = nullptr;
    wxButton* showDetails_ = nullptr;
    CKvProgressBar* operationBar_ = nullptr;
    CKvProgressBar* overallBar_ = nullptr;
    wxTextCtrl* status_ = nullptr;
    wxTextCtrl* current_ = nullptr;
    wxTextCtrl* upgrade_ = nullptr;
    CKvColorLabel* warning_ = nullptr;
    wxCheckBox* format_ = nullptr;
    wxCheckBox* fullErase_ = nullptr;
    wxChoice* language_ = nullptr;
    wxChoice* fileSystem_ = nullptr;
};

}  // namespace hvx::updater
