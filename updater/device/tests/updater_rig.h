#pragma once
// The updater side of the device test rigs: a resource module with a drive
// table, the configuration loaded from it, and an updater over both that
// logs and reports progress to the rig's own recorders.

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_progress.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/tests/updater_test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace hvx::updater::testing {

class UpdaterRig {
public:
    void MakeUpdater(const std::vector<std::string>& driveTable, CKvBaseToLogger& log, CKvProgress& progress) {
        SetDriveTable(module, driveTable);
        resource = std::make_unique<CKvResource>(&config, 0x0409, module);
        config.Load(resource.get());
        updater = std::make_unique<CKvUpdater>(&config);
        updater->AttachResource(resource.get());
        updater->AttachLogger(&log);
        updater->SetProgress(&progress);
    }

    ResourceModule module = TestModule();
    CKvConfigInfo config;
    std::unique_ptr<CKvResource> resource;
    std::unique_ptr<CKvUpdater> updater;
};

}  // namespace hvx::updater::testing
