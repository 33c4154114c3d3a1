#include "updater/app/kv_application.h"

#include "platform/boot_devices.h"
#include "platform/clock.h"
#include "platform/updater_services.h"
#include "updater/app/kv_autoplay.h"
#include "updater/app/kv_cmd_line.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_deployment.h"
#include "updater/app/kv_error_maps.h"
#include "updater/app/kv_logger.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/kv_window_closer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace hvx::updater {

namespace {
// The program as the user starts it, for what to do when it cannot reach a player.
constexpr const char* kProgramName = "KvUpdaterApp";
constexpr int kOsUnsupported = 10;
constexpr int kOsWindows2000 = 2;
constexpr int kNotConnected = -53;
constexpr int kMediaNotInitialised = -43;
}  // namespace

bool IsCheckedOsClass(int osClass) {
    switch (osClass) {
    case 2: case 3: case 4: case 7: case 8: case 9: return true;
    default: return false;
    }
}

CKvUpdaterApplication::CKvUpdaterApplication(UpdaterUi& ui, platform::UpdaterServices& services,
                                             const ResourceModule& module)
    : ui_(ui), services_(services), module_(module) {}

CKvUpdaterApplication::~CKvUpdaterApplication() {
    updater_.reset();
    logger_.reset();
    cmdLine_.reset();
    resource_.reset();
    config_.reset();
    if (removalNoticeCloser_)
        removalNoticeCloser_->Stop(std::chrono::milliseconds(10000));
    removalNoticeCloser_.reset();
    autoplay_.reset();
    instanceLock_.reset();
}

int CKvUpdaterApplication::Run(const std::string& commandLine) {
    if (int result = StartUp(commandLine); result != 0)
        return result;
    return updateResult_;
}

int CKvUpdaterApplication::StartUp(const std::string& commandLine) {
    osClass_ = services_.os_class();

    // A deployment's own values (updater.cfg beside the firmware files) are
    // read after the bound ones; a file that cannot be read applies nothing.
    std::string deploymentProblem;
    const bool deployment = std::filesystem::exists(kDeploymentFile);
    if (deployment) {
        deployed_ = std::make_unique<ResourceModule>(module_);
        if (ApplyDeploymentFile(kDeploymentFile, *deployed_, deploymentProblem) < 0)
            deployed_.reset();
    }
    const ResourceModule& module = deployed_ ? *deployed_ : module_;

    config_ = std::make_unique<CKvConfigInfo>();
    updater_ = std::make_unique<CKvUpdater>(config_.get());
    userLanguage_ = services_.user_default_language();
    resource_ = std::make_unique<CKvResource>(config_.get(), userLanguage_, module,
                                              [this](int error) { return services_.os_error_text(error); });
    updater_->SetLanguage(userLanguage_);

    // The switches are not read yet, so this box is always shown.
    if (osClass_ == kOsUnsupported) {
        ReportError(-27);
        return -27;
    }

    if (int err = config_->Load(resource_.get()); err != 0) {
        ReportError(err);
        return err;
    }
    updater_->AttachResource(resource_.get());

    cmdLine_ = std::make_unique<CKvCmdLineProcessor>(config_.get(), commandLine);
    updater_->AttachCmdLine(cmdLine_.get());
    if (int err = cmdLine_->GetLastError(); err != 0) {
        ReportError(err);
        return err;
    }
    logger_ = std::make_unique<CKvLogger>(cmdLine_->LogFileName(), cmdLine_->LogEnabled() != 0);
    if (!logger_->Problem().empty())
        std::fprintf(stderr, "%s\n", logger_->Problem().c_str());
    updater_->AttachLogger(logger_.get());

    updater_->Log(resource_->GetTitle() + ", Version: " + resource_->GetVersionString());
    updater_->Log(config_->DumpDriveTable());
    for (const std::string& problem : config_->DriveTableProblems())
        updater_->Log("Drive table entry " + problem);
    if (deployed_)
        updater_->Log(std::string("Deployment values read from ") + kDeploymentFile + ".");
    else if (deployment)
        updater_->Log(std::string("Deployment file not used: ") + deploymentProblem);

    if (cmdLine_->Help()) {
        ui_.ShowMessage(kMessageInformation, cmdLine_->UsageText(*resource_), std::string());
        return 0;
    }
    if (cmdLine_->LogInEnglish() && userLanguage_ != kLangEnglish)
        resource_->SetSelectedLanguage(kLangEnglish);

    // Whether this user can reach a player (on Linux: root, or the player's
    // SCSI generic node given by the udev rule), not whether it is root.
    if (IsCheckedOsClass(osClass_)) {
        const platform::DeviceReach reach = services_.device_reach(kProgramName);
        if (!reach.reachable) {
            std::fprintf(stderr, "%s: %s\n", kProgramName, reach.what_to_do.c_str());
            ReportError(-58, false, reach.what_to_do);
            return -58;
        }
    }

    if (int err = CheckSingleInstance(); err == -64) {
        if (BringOtherInstanceToFront())
            return 0;
        ReportError(-52);
        return -52;
    } else if (err != 0) {
        ReportError(err);
        return err;
    }

    if (osClass_ == kOsWindows2000)
        if (auto title = services_.unsafe_removal_notice_title())
            removalNoticeCloser_ = std::make_unique<CKvWindowCloser>(services_, *title);

    // Only runs that reach this point touch the desktop's autoplay setting.
    if (IsCheckedOsClass(osClass_)) {
        autoplay_ = std::make_unique<CQueryCancelAutoplay>(services_);
        autoplay_->Register();
    }

    layout_ = config_->DialogLayout();
    if (cmdLine_->Minimal())
        layout_ = 1;
    if (cmdLine_->Standard())
        layout_ = 2;
    if (cmdLine_->Advanced())
        layout_ = 3;

    // The Linux counterpart of the installed recovery driver: the udev rule
    // that opens the player's boot devices to the user.
    std::string where;
    const bool rule = platform::boot_devices().access_rule_installed(where);
    updater_->Log(std::string("The Player Recovery Device Class drivers are ") + (rule ? "" : "NOT ") + "installed.");
    return RunDialog();
}

int CKvUpdaterApplication::RunDialog() {
    std::unique_ptr<MainDialog> dialog = ui_.CreateMainDialog(*this, layout_);
    if (!dialog) {
        // Nothing can be shown and nobody asked for a run without a window:
        // say so rather than end as if the work was done.
        const std::string why = "No display to show the window on: nothing was updated. /silent (or /autostart) "
                                "updates a player without a window.";
        updater_->Log(why);
        std::fprintf(stderr, "%s: %s\n", CKvCmdLineProcessor::ProgramName().c_str(), why.c_str());
        return kNoWindowExit;
    }
    dialog->PumpMessages();
    if (!cmdLine_->Autostart()) {
        dialog->RunModal();
        return 0;
    }
    dialog->ShowModeless(cmdLine_->Silent() != 0);
    bool ready = dialog->StartEnabled();
    for (int check = 0; check < kAutostartChecks && !ready; ++check) {
        platform::clock().sleep(std::chrono::milliseconds(100));
        dialog->PumpMessages();
        ready = dialog->StartEnabled();
    }
    if (ready) {
        dialog->Start();
    } else if (cmdLine_->Silent() || !dialog->HasWindow()) {
        // A hidden window has nobody to close it: a silent run that finds
        // no player ends, and says so in its exit code. A detection that
        // failed (a firmware file missing, a download the player did not
        // take) ends it with its own code, which it has reported already.
        const int detected = dialog->DetectionResult();
        if (detected != 0 && detected != kMediaNotInitialised) {
            updateResult_ = detected;
        } else {
            ReportError(kNotConnected);
            updateResult_ = kNotConnected;
        }
        dialog->Close();
    }
    dialog->RunUntilClosed();
    if (!dialog->HasWindow() && updateResult_ != 0 && (cmdLine_->Silent() || updateResult_ == kErrNotUpdated)) {
        // A run without a display tells its end where someone can read it
        // (a run that is not silent has shown its error box there already).
        std::string text, details;
        resource_->BuildErrorText(updateResult_, text, details, false);
        std::fprintf(stderr, "%s: %s (%d)\n", CKvCmdLineProcessor::ProgramName().c_str(), text.c_str(),
                     updateResult_);
    }
    return 0;
}

void CKvUpdaterApplication::ReportError(int code, bool quiet, const std::string& advice) {
    std::string text, details;
    auto with_advice = [&] {
        if (!advice.empty())
            details += (details.empty() ? "" : "\n") + advice;
    };
    resource_->BuildErrorText(code, text, details, false);
    with_advice();
    bool silent = cmdLine_ && cmdLine_->Silent();
    if (!quiet && !silent && code != 0 && code != -54 && code != -43 && code != -26)
        ui_.ShowMessage(code == -53 ? kMessageInformation : kMessageError, text, details);
    resource_->BuildErrorText(code, text, details, true);
    with_advice();
    if (updater_)
        updater_->Log(details.empty() ? text : text + "\n" + details);
}

std::string CKvUpdaterApplication::InstanceName() const {
    std::string vendor, product;
    config_->DeviceVendorText(vendor);
    config_->DeviceProductText(product);
    return std::string(CKvConfigInfo::ProgramFileName()) + vendor + product;
}

int CKvUpdaterApplication::CheckSingleInstance() {
    int osError = 0;
    switch (services_.acquire_instance(InstanceName(), instanceLock_, osError)) {
    case platform::InstanceResult::First:
        instanceLock_->set_raise_handler([this] { return ui_.RaiseMainWindow(); });
        return 0;
    case platform::InstanceResult::AlreadyRunning:
        return -64;
    case platform::InstanceResult::Failed:
        break;
    }
    updater_->Error().Set(-51, osError);
    return -51;
}

bool CKvUpdaterApplication::BringOtherInstanceToFront() { return services_.ask_instance_to_front(InstanceName()); }

}  // namespace hvx::updater
