#pragma once
// What the search and update commands need before they start: the updater
// configured as the program configures itself (the bound resources, then the
// deployment file of the firmware folder), logging to `log`.

#include "updater/app/kv_base.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_resource_module.h"
#include "updater/app/kv_updater.h"

#include <memory>
#include <string>

namespace hvx::kvdevice {

struct ConfiguredUpdater {
    updater::ResourceModule module{updater::ResourceModule::Program()};
    updater::CKvConfigInfo config;
    std::unique_ptr<updater::CKvResource> resource;
    std::unique_ptr<updater::CKvUpdater> updater;
    bool deployed = false;  // the deployment file was read
};

// Null with `problem` when the deployment file cannot be read. The object
// stays where it is made: the resource refers to its module.
std::unique_ptr<ConfiguredUpdater> ConfigureUpdater(updater::CKvBaseToLogger& log, std::string& problem);

// The device folder (HVX_SIM) checked and the firmware folder (--dir)
// entered: -1 to go on, else the exit status once the problem is printed.
int EnterFolders(const std::string& command, const std::string* folder, bool json);

}  // namespace hvx::kvdevice
