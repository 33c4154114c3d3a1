/*
 * Prepares what a command runs in: EnterFolders checks the environment and changes into the
 * firmware folder, then ConfigureUpdater builds the configuration, resource and updater. RunUpdate
 * calls them in that order, so relative paths are resolved in the firmware folder.
 */
#include "updater/device/tool/kvdevice_setup.h"

#include "platform/platform.h"
#include "updater/app/kv_deployment.h"
#include "updater/device/tool/kvdevice_commands.h"
#include "updater/device/tool/kvdevice_report.h"

#include <filesystem>
#include <iostream>

namespace hvx::kvdevice {

using namespace hvx::updater;

namespace {
constexpr std::uint16_t kEnglishUs = 0x0409;

int Refuse(const std::string& command, bool json, const std::string& error, const std::string& message) {
    // The message goes to standard error in either case; with --json standard output gets an
    // object too, so a script reading it still has a result.
    std::cerr << "kvdevice: " << message << "\n";
    if (json)
        std::cout << "{\"command\":" << JsonQuote(command) << ",\"ok\":false,\"error\":" << JsonQuote(error)
                  << ",\"message\":" << JsonQuote(message) << "}\n";
    return kExitFailed;
}
}  // namespace

std::unique_ptr<ConfiguredUpdater> ConfigureUpdater(CKvBaseToLogger& log, std::string& problem) {
    auto c = std::make_unique<ConfiguredUpdater>();
    c->deployed = std::filesystem::exists(kDeploymentFile);
    // Comes before the resource, which is built from the module this call may change.
    if (c->deployed && ApplyDeploymentFile(kDeploymentFile, c->module, problem) < 0)
        return nullptr;
    c->resource = std::make_unique<CKvResource>(&c->config, kEnglishUs, c->module);
    // The resource is given the configuration's address first, then the configuration loads from
    // the resource; hence this order.
    c->config.Load(c->resource.get());
    c->updater = std::make_unique<CKvUpdater>(&c->config);
    c->updater->AttachResource(c->resource.get());
    c->updater->AttachLogger(&log);
    return c;
}

int EnterFolders(const std::string& command, const std::string* folder, bool json) {
    const platform::EnvironmentProblems env = platform::environment_problems();
    for (const std::string& warning : env.warnings)
        std::cerr << "kvdevice: warning: " << warning << "\n";
    if (!env.error.empty())
        return Refuse(command, json, "no_device_folder", env.error);
    if (folder) {
        // With ec, a folder that cannot be entered is reported below instead of throwing.
        std::error_code ec;
        std::filesystem::current_path(*folder, ec);
        if (ec)
            return Refuse(command, json, "no_folder", "cannot use the firmware folder " + *folder + ": " + ec.message());
    }
    return -1;
}

}  // namespace hvx::kvdevice
