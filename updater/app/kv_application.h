#pragma once
// The updater application without its windows: start-up (configuration,
// command line, log, operating-system and administrator checks, single
// instance, pop-up closer, autoplay rejection, dialog layout), the error
// report and the exit code. The window layer supplies an UpdaterUi.

#include "updater/app/kv_resource_module.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace hvx::platform {
class InstanceLock;
class UpdaterServices;
}  // namespace hvx::platform

namespace hvx::updater {

class CKvConfigInfo;
class CKvUpdater;
class CKvResource;
class CKvCmdLineProcessor;
class CKvLogger;
class CKvWindowCloser;
class CQueryCancelAutoplay;
class CKvUpdaterApplication;

// Message types of ShowMessage.
enum MessageType { kMessageError = 0, kMessageInformation = 2, kMessageWarning = 3, kMessageQuestion = 4 };

// The main dialog as start-up drives it (steps after its creation).
class MainDialog {
public:
    virtual ~MainDialog() = default;
    // Processes pending window events.
    virtual void PumpMessages() = 0;
    // Runs the dialog modally until it closes.
    virtual void RunModal() = 0;
    // Shows the dialog as a modeless window (hidden for a silent run).
    virtual void ShowModeless(bool hidden) = 0;
    // Whether START is enabled (a player is ready).
    virtual bool StartEnabled() const = 0;
    // The START action.
    virtual void Start() = 0;
    // The Close action.
    virtual void Close() = 0;
    // Processes events until the modeless window has closed.
    virtual void RunUntilClosed() = 0;
    // The result of the last detection (0 when it found nothing wrong).
    virtual int DetectionResult() const { return 0; }
    // False for the run without a display: nobody can press START later.
    virtual bool HasWindow() const { return true; }
};

class UpdaterUi {
public:
    virtual ~UpdaterUi() = default;
    // Shows a message box; returns the pressed button's id (1, 6 or 7).
    virtual int ShowMessage(int type, const std::string& text, const std::string& details) = 0;
    // Creates the main dialog of `layout` (1 minimal, 2 standard, 3
    // advanced); null when this face has none.
    virtual std::unique_ptr<MainDialog> CreateMainDialog(CKvUpdaterApplication& app, int layout) {
        (void)app;
        (void)layout;
        return nullptr;
    }
    // Called on a service thread when a later instance asks this one to come
    // to the front; true when a window will be raised.
    virtual bool RaiseMainWindow() { return false; }
};

class CKvUpdaterApplication {
public:
    CKvUpdaterApplication(UpdaterUi& ui, platform::UpdaterServices& services,
                          const ResourceModule& module = ResourceModule::Program());
    ~CKvUpdaterApplication();
    CKvUpdaterApplication(const CKvUpdaterApplication&) = delete;
    CKvUpdaterApplication& operator=(const CKvUpdaterApplication&) = delete;

    // Runs start-up and the main dialog for `commandLine` (the arguments,
    // without the program name); returns the exit code: 0, or the negative
    // code of the error that ended start-up or of the failed update.
    int Run(const std::string& commandLine);

    // A box of the program's face (questions of the update among them);
    // the pressed button's id (1, 6 or 7).
    int ShowMessage(int type, const std::string& text) { return ui_.ShowMessage(type, text, std::string()); }
    // Shows (unless quiet or silent) and logs the error report of `code`.
    // `advice`, what to do, follows the code's own details.
    void ReportError(int code, bool quiet = false, const std::string& advice = {});
    // 0, -64 (another instance holds the lock) or -51.
    int CheckSingleInstance();
    bool BringOtherInstanceToFront();
    // The name of the single-instance lock: program, vendor and product text.
    std::string InstanceName() const;

    // Stored by the START action before it reports a result.
    void SetUpdateResult(int result) { updateResult_ = result; }
    int DialogLayout() const { return layout_; }
    int OsClass() const { return osClass_; }

    CKvConfigInfo* Config() const { return config_.get(); }
    CKvUpdater* Updater() const { return updater_.get(); }
    CKvResource* Resource() const { return resource_.get(); }
    CKvCmdLineProcessor* CmdLine() const { return cmdLine_.get(); }
    CKvLogger* Logger() const { return logger_.get(); }
    CQueryCancelAutoplay* Autoplay() const { return autoplay_.get(); }
    CKvWindowCloser* RemovalNoticeCloser() const { return removalNoticeCloser_.get(); }

    // How many 100 ms checks an autostart waits for START to be enabled.
    static constexpr int kAutostartChecks = 600;
    // The exit code of a run that needs a window where none can be shown.
    static constexpr int kNoWindowExit = 1;

private:
    int StartUp(const std::string& commandLine);
    int RunDialog();
    void ReadDeployment();

    UpdaterUi& ui_;
    platform::UpdaterServices& services_;
    const ResourceModule& module_;
    // The program's resources with the deployment file's values applied.
    std::unique_ptr<ResourceModule> deployed_;
    int osClass_ = 0;
    std::unique_ptr<CKvConfigInfo> config_;
    std::unique_ptr<CKvUpdater> updater_;
    std::uint16_t userLanguage_ = 0x0409;
    std::unique_ptr<CKvResource> resource_;
    std::unique_ptr<CKvCmdLineProcessor> cmdLine_;
    std::unique_ptr<CKvLogger> logger_;
    int layout_ = 0;
    std::unique_ptr<CQueryCancelAutoplay> autoplay_;
    std::unique_ptr<CKvWindowCloser> removalNoticeCloser_;
    std::unique_ptr<platform::InstanceLock> instanceLock_;
    int updateResult_ = 0;
};

// The operating-system classes on which the administrator check, the
// autoplay rejection and the device features apply.
bool IsCheckedOsClass(int osClass);

}  // namespace hvx::updater
