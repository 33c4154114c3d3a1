#pragma once
// The updater side of the device test rigs: a resource module with a drive
// table, the configuration loaded from it, and an updater over both that
// logs and reports progress to recorders that keep what they were told.

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_progress.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/tests/updater_test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace hvx::updater::testing {

// A log that keeps its lines.
class LogLines : public CKvBaseToLogger {
public:
    int Log(const std::string& text) override {
        lines.push_back(text);
        return 0;
    }
    bool Has(const std::string& text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

// A progress sink that keeps its calls ("drive BASE VALUE INDEX", "op CODE
// VALUE") and counts keep-alives, by whether their argument was non-zero.
class ProgressCalls : public CKvProgress {
public:
    void SetTotalSteps(int) override {}
    void ReportDriveOperation(int base, int value, int index) override {
        calls.push_back("drive " + std::to_string(base) + " " + std::to_string(value) + " " + std::to_string(index));
    }
    void SetOperation(int code, int value) override {
        calls.push_back("op " + std::to_string(code) + " " + std::to_string(value));
    }
    void KeepAlive(int n) override { ++keepAlives[n ? 1 : 0]; }
    void StepIt() override {}
    void RefreshDeviceInfo() override {}
    std::vector<std::string> calls;
    int keepAlives[2] = {0, 0};
};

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
