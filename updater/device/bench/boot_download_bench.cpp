// boot_download_bench: downloading a 1 MiB updater image to a virtual
// recovery-class device and to virtual HID devices (reports of 65 and 1025
// bytes), beside writing the same bytes to a file in the same run; and the
// cost of one search round with 0, 1 and 8 players on the virtual bus.
// Prints figures; asserts nothing.

#include "platform/boot_devices.h"
#include "platform/mtp_bus.h"
#include "platform/raw_disk.h"
#include "platform/virtual/virtual_device_bus.h"
#include "simulator/player_modes.h"
#include "simulator/player_rom.h"
#include "simulator/sim_folder.h"
#include "simulator/virtual_player.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/device/kv_hid_device.h"
#include "updater/device/kv_recovery_dev.h"
#include "updater/device/kv_scsi.h"
#include "updater/device/kv_updater_search.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

using namespace hvx;
using namespace hvx::updater;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A failed create is only printed to standard error, and the run goes on without that player. The
// report length goes into the description in any mode, though only the HID cases vary it.
void AddPlayer(sim::SimFolder& bus, const std::string& name, sim::PlayerMode mode, std::size_t reportLength) {
    sim::SimFolder::CreateOptions c;
    c.description = sim::with_mode(sim::player_description(false), mode);
    c.description.extra["return_delay_ms"] = "0";
    c.description.extra["hid_report_length"] = std::to_string(reportLength);
    sim::PlayerState s;
    s.media_bytes = 64ull << 20;
    c.player = s;
    if (auto err = bus.create(name, c); !err.empty())
        std::fprintf(stderr, "create %s: %s\n", name.c_str(), err.c_str());
}

// Gives the baseline for the download: the same bytes in pieces of the same size. `chunk` must not
// be 0, or the loop would never advance.
double FileWriteMs(const std::vector<std::uint8_t>& image, std::size_t chunk, const fs::path& file) {
    auto t0 = Clock::now();
    {
        // The inner block closes the stream before the clock is read, so flushing its buffer is
        // included. Nothing forces the data to the disk itself, so this is mostly the cost of
        // handing it to the system.
        std::ofstream out(file, std::ios::binary);
        for (std::size_t at = 0; at < image.size(); at += chunk)
            out.write(reinterpret_cast<const char*>(image.data() + at),
                      static_cast<std::streamsize>(std::min(chunk, image.size() - at)));
    }
    return Ms(Clock::now() - t0);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/boot-download-bench-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    // The image below is written under a relative name, so the directory has to change first.
    fs::current_path(root);
    const std::vector<std::uint8_t> image = sim::make_updater_image(1 << 20, 1, 2, 3);
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before any download starts.
    std::ofstream("updater.sb", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

    CKvConfigInfo config;
    auto resource = std::make_unique<CKvResource>(&config, 0x0409);
    config.Load(resource.get());
    CKvUpdater updater(&config);
    updater.AttachResource(resource.get());

    std::printf("download of a 1 MiB updater image (%zu bytes)\n", image.size());
    std::printf("%-22s %10s %10s %12s %8s\n", "device", "ms", "writes", "file ms", "ratio");
    struct Case {
        const char* name;
        sim::PlayerMode mode;
        std::size_t report;
    };
    // The recovery case's 65 only fills the field: its writes are reckoned at 4096 bytes whatever
    // the report length.
    for (const Case& c : {Case{"recovery (4096)", sim::PlayerMode::Recovery, 65}, Case{"HID 65", sim::PlayerMode::Hid, 65},
                          Case{"HID 1025", sim::PlayerMode::Hid, 1025}}) {
        // Mode and report length together keep the folders apart; the two HID cases share a mode
        // and would otherwise land on one bus.
        const fs::path busDir = root / ("bus-" + std::to_string(static_cast<int>(c.mode)) + "-" + std::to_string(c.report));
        sim::SimFolder bus(busDir);
        AddPlayer(bus, "p", c.mode, c.report);
        auto boot = platform::make_virtual_boot_devices(busDir.string());
        KvBootOptions options{boot.get(), 9};
        // Starts after the virtual bus is ready. The time covers making the device object, opening
        // it, downloading and destroying it at the end of its block.
        auto t0 = Clock::now();
        int result = 0;
        std::size_t writes = 0;
        if (c.mode == sim::PlayerMode::Recovery) {
            CKvRecoveryDev dev(&updater, options);
            result = dev.Open();
            if (result == 0)
                result = dev.Download();
            // Worked out from the image size, not counted, and rounded up: 1048576 bytes make 256
            // writes. It is therefore printed in full even when the download fails.
            writes = (image.size() + 4095) / 4096;
        } else {
            CKvHidDevice dev(&updater, options);
            result = dev.Open();
            if (result == 0)
                result = dev.Download();
            // Each report carries one byte less than its length, and one write is added to the
            // data reports. For 1048576 bytes, reports of 65 give 1 + 16384 = 16385 writes, and
            // reports of 1025 give 1 + 1024 = 1025.
            writes = 1 + (image.size() + c.report - 2) / (c.report - 1);
        }
        const double ms = Ms(Clock::now() - t0);
        // The payload of one write, without the extra report byte, so the file is written in equal
        // steps: 4096, 64 or 1024 bytes.
        const std::size_t chunk = c.mode == sim::PlayerMode::Recovery ? 4096 : c.report - 1;
        const double fileMs = FileWriteMs(image, chunk, root / "same-bytes.bin");
        std::printf("%-22s %10.1f %10zu %12.2f %8.0f%s\n", c.name, ms, writes, fileMs, ms / fileMs,
                    result == 0 ? "" : "  (FAILED)");
    }

    std::printf("\none search round (FindDevice, any mode) with N players in hostlink mode\n");
    std::printf("%-10s %12s\n", "players", "ms/round");
    // The round with no players shows what the search costs by itself; the others show what each
    // added player brings.
    for (int n : {0, 1, 8}) {
        const fs::path busDir = root / ("search-" + std::to_string(n));
        sim::SimFolder bus(busDir);
        // With n = 0 no player is created, so the folder is made here for the views below to look
        // at.
        fs::create_directories(busDir);
        for (int i = 0; i < n; ++i)
            AddPlayer(bus, "p" + std::to_string(i), sim::PlayerMode::Hostlink, 65);
        platform::VirtualDriveView drives(busDir);
        auto disks = platform::make_virtual_raw_disks(busDir.string());
        auto boot = platform::make_virtual_boot_devices(busDir.string());
        auto mtp = platform::make_virtual_mtp_bus(busDir.string());
        // The updater outlives this loop body, but these settings point at objects local to it.
        // Searches must stay inside the body; the next turn replaces every pointer set here before
        // searching again.
        KvSearchDevices& d = updater.SearchDevices();
        d.mscOptions.osClass = 9;
        d.mscOptions.drives = &drives;
        d.mscOptions.makeTransport = [&](CKvUpdater* u) -> std::unique_ptr<CKvScsi> {
            auto t = std::make_unique<CKvScsi_Nt>(u, &drives, disks.get());
            // Without this, pauses between retries would be measured as search time.
            t->SetRetryPause(std::chrono::milliseconds(0));
            return t;
        };
        d.bootOptions = {boot.get(), 9};
        d.mtpBus = mtp.get();
        const int rounds = 20;
        // One round is short, so the figure is the mean of 20. Closing the device each time lets
        // every round begin without an open one, and its cost is part of the mean.
        auto t0 = Clock::now();
        for (int r = 0; r < rounds; ++r) {
            updater.FindDevice(SearchKind::Any);
            updater.CloseDevice();
        }
        std::printf("%-10d %12.2f\n", n, Ms(Clock::now() - t0) / rounds);
    }
    std::error_code ec;
    // Leaves the scratch folder before deleting it. Errors are ignored, as the figures are already
    // printed.
    fs::current_path("/", ec);
    fs::remove_all(root, ec);
    return 0;
}
