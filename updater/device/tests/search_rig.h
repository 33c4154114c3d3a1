#pragma once
// The device search on a virtual bus: a player in any mode (back from every
// mode change at once), the updater over a drive table whose updater image
// the virtual ROM starts, its devices made over that bus, and a clock that
// never waits: every pause is noted and only moves the clock on, and a
// test can set the cancel event at a chosen pause.

#include "platform/boot_devices.h"
#include "platform/clock.h"
#include "platform/mtp_bus.h"
#include "platform/sync.h"
#include "platform/virtual/virtual_device_bus.h"
#include "platform/raw_disk.h"
#include "simulator/player_modes.h"
#include "simulator/player_rom.h"
#include "simulator/sim_folder.h"
#include "simulator/virtual_player.h"
#include "test_support/temp_folder.h"
#include "updater/app/tests/updater_test_support.h"
#include "updater/device/kv_scsi.h"
#include "updater/device/kv_updater_search.h"
#include "updater/device/tests/boot_fakes.h"
#include "updater/device/tests/updater_rig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <memory>
#include <string>
#include <vector>


namespace hvx::updater::testing {

class InstantClock : public platform::Clock {
public:
    std::chrono::milliseconds now() override { return std::chrono::milliseconds(elapsed); }
    void sleep(std::chrono::milliseconds d) override {
        elapsed += d.count();
        sleeps.push_back(d.count());
        if (onSleep)
            onSleep(d.count());
        if (cancelAfterMs && elapsed > cancelAfterMs && cancel)
            cancel->set();
    }
    long long cancelAfterMs = 3'600'000;  // an hour of search time
    platform::Event* cancel = nullptr;
    long long elapsed = 0;
    std::vector<long long> sleeps;
    std::function<void(long long)> onSleep;
};

// The table of the sample deployment: the delivered drives and an updater entry.
inline const std::vector<std::string> kSampleTable = {
    ",Data,0,0x0A,0",
    ",Janus Drive,2,0x0B,0",
    ",Hidden 2,2,0x0C,0",
    "firmware.sb,Firmware Img 1,1,0x50,0",
    "firmware.sb,Firmware Img 2,1,0x60,0",
    "firmware.sb,Firmware Img 3,1,0x70,0",
    "updater.sb,Updater,1,0xFF,0",
};

struct SearchOptions {
    int forceRecovery = 1;
    int recoverMtpAndLimited = 1;
    std::string sdk = "SDK5.00";
    bool updaterImage = true;
    std::vector<std::string> table = kSampleTable;
};

// Progress calls, with a hook on every device-info refresh (once per search round).
class SearchProgress : public ProgressCalls {
public:
    void RefreshDeviceInfo() override {
        if (onRefresh)
            onRefresh();
    }
    std::function<void()> onRefresh;
};

// The log, echoed on stderr when SEARCH_TRACE is set (to watch a road).
class TraceLog : public LogLines {
public:
    int Log(const std::string& text) override {
        if (std::getenv("SEARCH_TRACE"))
            std::fprintf(stderr, "log: %s\n", text.c_str());
        return LogLines::Log(text);
    }
};

class SearchRig {
public:
    using Options = SearchOptions;

    // Player "p" in `mode` with description keys `keys`, and the updater.
    void Make(sim::PlayerMode mode, std::map<std::string, std::string> keys = {}, Options o = Options(),
              sim::PlayerState state = {}) {
        if (mode == sim::PlayerMode::Mtp && !keys.count("firmware_mode"))
            keys["firmware_mode"] = "mtp";
        AddPlayer("p", mode, keys, state);
        Updater(o);
    }

    void AddPlayer(const std::string& name, sim::PlayerMode mode, std::map<std::string, std::string> keys = {},
                   sim::PlayerState state = {}) {
        sim::SimFolder::CreateOptions c;
        c.description = sim::with_mode(sim::player_description(false), mode);
        c.description.extra["return_delay_ms"] = "0";
        for (auto& [k, v] : keys)
            c.description.extra[k] = v;
        state.media_bytes = 64ull << 20;
        c.player = state;
        ASSERT_EQ(bus.create(name, c), "");
    }

    void Updater(const Options& o) {
        SetInfo(rig.module, 187, Le(static_cast<std::uint32_t>(o.forceRecovery), 4));
        SetInfo(rig.module, 186, Le(static_cast<std::uint32_t>(o.recoverMtpAndLimited), 4));
        SetInfo(rig.module, 197, Utf16(o.sdk));
        rig.MakeUpdater(o.table, log, progress);
        if (o.updaterImage)
            WriteFile("updater.sb", sim::make_updater_image(64 * 1024, 1, 2, 3));
        WriteFile("firmware.sb", std::vector<std::uint8_t>(1000, 0x5A));
        drives = std::make_unique<platform::VirtualDriveView>(bus.root());
        disks = platform::make_virtual_raw_disks(bus.root().string());
        boot = platform::make_virtual_boot_devices(bus.root().string());
        mtp = platform::make_virtual_mtp_bus(bus.root().string());
        KvSearchDevices& d = rig.updater->SearchDevices();
        d.mscOptions.osClass = 9;
        d.mscOptions.drives = drives.get();
        d.mscOptions.makeTransport = [this](CKvUpdater* u) -> std::unique_ptr<CKvScsi> {
            auto t = std::make_unique<CKvScsi_Nt>(u, drives.get(), disks.get());
            t->SetRetryPause(std::chrono::milliseconds(0));
            return t;
        };
        d.bootOptions = {boot.get(), 9};
        d.mtpBus = mtp.get();
        d.clock = &clock;
        d.lockFolder = bus.root();
        rig.updater->SetCancelEvent(&cancel);
        // A road that never ends fails its test instead of hanging it.
        clock.cancel = &cancel;
        rig.updater->MtpEnabled();  // decided (and logged) before the search, as at start-up
        log.lines.clear();
    }

    // The transport takes the road's choice about players with erased
    // media, as the platform's does (an update cut off after its erase, or
    // a player whose media was never initialised, is found again).
    void TransportTakesErasedMedia() {
        rig.updater->SearchDevices().mscOptions.makeTransport = [this](CKvUpdater* u) -> std::unique_ptr<CKvScsi> {
            auto t = std::make_unique<CKvScsi_Nt>(u, drives.get(), disks.get());
            t->SetRetryPause(std::chrono::milliseconds(0));
            t->SetAcceptUninitializedMedia(rig.updater->SearchDevices().mscOptions.acceptUninitializedMedia);
            return t;
        };
    }

    CKvUpdater& U() { return *rig.updater; }
    std::string Mode(const std::string& name = "p") { return bus.find(name)->description.extra.at("mode"); }
    // The search's own lines: the device layer's lines are indented further.
    std::vector<std::string> SearchLines() const {
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.rfind("   ", 0) != 0)
                out.push_back(l);
        return out;
    }
    std::string Delivered(const std::string& name = "p") {
        std::ifstream file(bus.device_folder(name) / sim::kDownloadReportFile);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    ScratchFolder cwd;
    hvx::testing::temp_folder dir;
    sim::SimFolder bus{dir.path() / "bus"};
    UpdaterRig rig;
    TraceLog log;
    SearchProgress progress;
    InstantClock clock;
    platform::Event cancel{platform::Event::Reset::Manual};
    std::unique_ptr<platform::VirtualDriveView> drives;
    std::unique_ptr<platform::RawDiskProvider> disks;
    std::unique_ptr<platform::BootDevices> boot;
    std::unique_ptr<platform::MtpBus> mtp;
};

}  // namespace hvx::updater::testing
