/*
 * Holds the objects shared during an update and works out which versions the firmware files carry.
 * GetUpgradeVersions loads each system-drive component and caches the results; GetUpgradeVersion
 * answers from that cache and starts the load only when there is none.
 */
#include "updater/app/kv_updater.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_fw_component.h"
#include "updater/app/kv_resource.h"

namespace hvx::updater {

CKvUpdater::CKvUpdater(CKvConfigInfo* config) : CKvBase("CKvUpdater"), config_(config) {}

// The device objects are freed by the search that made them.
CKvUpdater::~CKvUpdater() = default;

const char* DeviceModeText(DeviceMode mode) {
    switch (mode) {
    case DeviceMode::Recovery: return "RCV";
    case DeviceMode::Mtp: return "MTP";
    case DeviceMode::HostlinkMsc: return "MSC";
    case DeviceMode::LimitedMsc: return "LIM";
    case DeviceMode::UpdaterMsc: return "UPD";
    case DeviceMode::Hid: return "HID";
    case DeviceMode::None: break;
    }
    return "";
}

// The resource receives a pointer to this object's `error_`, so it must not load strings after the
// updater is gone.
void CKvUpdater::AttachResource(CKvResource* resource) {
    resource_ = resource;
    if (resource_)
        resource_->SetErrorHolder(&error_);
}

int CKvUpdater::Log(const std::string& text) { return logger_ ? logger_->Log(text) : 0; }

int CKvUpdater::GetUpgradeVersions(CKvVersionInfo* upgradeVersion,
                                   std::unique_ptr<CKvVersionInfoPtrArray>* versionsOut) {
    int systemDrives = 0;
    config_->CountSystemDrives(systemDrives);
    // The entry found by FindEmptyTag is preferred; FindFirstImage is asked only when that fails.
    std::uint8_t firstImage = 0xFF;
    if (config_->FindEmptyTag(firstImage) != 0)
        config_->FindFirstImage(firstImage);

    auto cache = std::make_unique<CKvVersionInfoPtrArray>(static_cast<std::size_t>(systemDrives) + 1);
    if (cache->GetLastError() != 0)
        return Fail(-1);
    // The cache is replaced only by a complete set, so that a failed load
    // cannot leave half of one behind for GetUpgradeVersion.
    CKvVersionInfo upgrade;

    std::size_t next = 0;
    // The upper bound is inclusive: entry 0 and entry EntryCount() are both looked at. Entries
    // whose type cannot be read are skipped.
    for (int i = 0; i <= config_->EntryCount(); ++i) {
        std::int8_t type = 0;
        if (config_->TypeOf(i, type) != 0 || type != kDriveSystem)
            continue;
        CKvFwComponent component(this, static_cast<std::uint8_t>(i), language_);
        if (int err = component.GetLastError(); err != 0)
            return Fail(err, component.GetLastOsError());
        // Reached only for system drives, so the upgrade version stays at its default if the
        // chosen entry is of another type.
        if (i == firstImage)
            component.ProductVersion(upgrade);
        // Records are filled without gaps in entry order, so a record's index counts system drives
        // and is not the entry index.
        if (CKvVersionInfo* record = cache->GetAt(next++))
            component.ComponentVersion(*record);
    }
    versionCache_ = std::move(cache);
    upgradeVersion_.CopyFrom(upgrade);

    if (upgradeVersion)
        upgradeVersion->CopyFrom(upgradeVersion_);
    if (versionsOut) {
        // The caller gets a separate array, so changing it does not touch the cache. If this
        // allocation fails, the new cache stays in place and `versionsOut` is unchanged.
        auto copy = std::make_unique<CKvVersionInfoPtrArray>(static_cast<std::size_t>(systemDrives));
        if (copy->GetLastError() != 0)
            return Fail(-1);
        for (std::size_t k = 0; k < copy->GetCount(); ++k)
            copy->GetAt(k)->CopyFrom(*versionCache_->GetAt(k));
        *versionsOut = std::move(copy);
    }
    return 0;
}

int CKvUpdater::GetUpgradeVersion(CKvVersionInfo* upgradeVersion) {
    // A failed load leaves the cache null, so the next call tries again.
    if (!versionCache_)
        return GetUpgradeVersions(upgradeVersion, nullptr);
    if (upgradeVersion)
        upgradeVersion->CopyFrom(upgradeVersion_);
    return 0;
}

}  // namespace hvx::updater
