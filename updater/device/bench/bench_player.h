#pragma once
// One virtual player on its own virtual bus, reached the way the updater
// reaches a real one: CKvScsi_Nt over the platform's virtual drive view and
// raw disks (HVX_SIM's backend), with a counting layer underneath that sees
// every byte the transport moves. The updater runs on the product's
// resources with the drive table replaced; its log lines are discarded.

#include "platform/clock.h"
#include "platform/platform.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_progress.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_resource_module.h"
#include "updater/app/kv_updater.h"
#include "updater/device/bench/counting_raw_disks.h"
#include "updater/device/kv_ddi_api_media.h"
#include "updater/device/kv_scsi.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hvx::updater::bench {

struct BenchDrive {
    std::uint8_t type;
    std::uint8_t tag;
    std::uint64_t bytes;
};

// A scratch folder under `parent`, also the current directory (where the
// updater reads firmware files) while it lives.
class WorkFolder {
public:
    explicit WorkFolder(const std::filesystem::path& parent);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

class QuietProgress : public CKvProgress {
public:
    void SetTotalSteps(int) override {}
    void SetOperation(int, int) override {}
    void KeepAlive(int) override {}
    void StepIt() override {}
    void RefreshDeviceInfo() override {}
};

class BenchPlayer {
public:
    // A player in updater mode in `folder`/bus whose media holds `drives`
    // back to back (drive number = position), of 512-byte sectors, with an
    // updater over `driveTable` ("file,description,type,tag,sizeKB" texts).
    // Error() tells whether it could be made.
    BenchPlayer(const std::filesystem::path& folder, const std::vector<BenchDrive>& drives,
                const std::vector<std::string>& driveTable);

    const std::string& Error() const { return error_; }
    // Finds the player by its letter in updater mode, then opens and locks
    // its volume: where the update procedure stands before it formats.
    int OpenAndLock();
    // Points the updater's search at this player's bus, through the
    // counting disks, with `clock` for its pauses: a whole update can run.
    void WireSearch(platform::Clock* clock);
    const std::filesystem::path& BusFolder() const { return busFolder_; }

    KvAllocationEntry Entry(std::uint8_t number) const;
    CKvScsi_Nt& Transport() { return *transport_; }
    CKvUpdater& Updater() { return *updater_; }
    CKvConfigInfo& Config() { return config_; }
    CountingRawDisks& Disks() { return *disks_; }

private:
    std::string error_;
    std::filesystem::path busFolder_;
    std::vector<BenchDrive> drives_;
    ResourceModule module_;
    CKvConfigInfo config_;
    std::unique_ptr<CKvResource> resource_;
    std::unique_ptr<CKvUpdater> updater_;
    CKvBaseToLogger log_;
    QuietProgress progress_;
    std::unique_ptr<platform::Platform> platform_;
    std::unique_ptr<CountingRawDisks> disks_;
    std::unique_ptr<CKvScsi_Nt> transport_;
};

}  // namespace hvx::updater::bench
