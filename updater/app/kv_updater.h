#pragma once
// The updater object: what the update procedure and the device classes share
// (configuration, resources, command line, log, error holder, progress sink,
// update language) and the upgrade versions of the firmware files. The device
// search and the update itself build on it.

#include "updater/app/kv_base.h"
#include "updater/app/kv_error.h"
#include "updater/app/kv_version_info.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hvx::updater {

class CKvConfigInfo;
class CKvResource;
class CKvCmdLineProcessor;
class CKvBaseToLogger;
class CKvProgress;

class CKvUpdater : public CKvBase {
public:
    explicit CKvUpdater(CKvConfigInfo* config);

    void AttachResource(CKvResource* resource);
    void AttachCmdLine(CKvCmdLineProcessor* processor) { cmdLine_ = processor; }
    void AttachLogger(CKvBaseToLogger* logger) { logger_ = logger; }
    void SetProgress(CKvProgress* progress) { progress_ = progress; }

    CKvConfigInfo* Config() const { return config_; }
    CKvResource* Resource() const { return resource_; }
    CKvCmdLineProcessor* CmdLine() const { return cmdLine_; }
    CKvProgress* Progress() const { return progress_; }
    CKvError& Error() { return error_; }

    // Writes a log line when a logger is attached; 0 or the logger's result.
    int Log(const std::string& text);

    // The language of the firmware's language resources.
    std::uint16_t Language() const { return language_; }
    void SetLanguage(std::uint16_t language) { language_ = language; }

    // Loads every system-drive file; the first image's product version is the
    // upgrade version. `versionsOut` (when given) receives a new array with
    // the component versions, one per system drive.
    int GetUpgradeVersions(CKvVersionInfo* upgradeVersion, std::unique_ptr<CKvVersionInfoPtrArray>* versionsOut);
    // The cached upgrade version, computing it on first use.
    int GetUpgradeVersion(CKvVersionInfo* upgradeVersion);

private:
    CKvConfigInfo* config_;
    CKvResource* resource_ = nullptr;
    CKvCmdLineProcessor* cmdLine_ = nullptr;
    CKvBaseToLogger* logger_ = nullptr;
    CKvProgress* progress_ = nullptr;
    CKvError error_;
    std::uint16_t language_ = 0x0409;
    CKvVersionInfo upgradeVersion_;
    std::unique_ptr<CKvVersionInfoPtrArray> versionCache_;
};

}  // namespace hvx::updater
