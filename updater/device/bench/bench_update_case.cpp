// The whole update on a virtual player, timed, with the time of each step
// the progress sink shows (where the time goes).

#include "updater/app/kv_resource.h"
#include "updater/device/bench/bench_cases.h"
#include "updater/device/bench/bench_player.h"
#include "updater/device/kv_update_road.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace hvx::updater::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kHiddenBytes = 1u << 20;

// The product's fixed pauses (the search's, the second before the media
// update) are waits, not work: they pass at once.
class NoWaitClock : public platform::Clock {
public:
    std::chrono::milliseconds now() override { return std::chrono::milliseconds(elapsed_); }
    void sleep(std::chrono::milliseconds d) override { elapsed_ += d.count(); }

private:
    long long elapsed_ = 0;
};

// Time from one operation to the next, by the operation's text.
class PhaseTimes : public QuietProgress {
public:
    explicit PhaseTimes(CKvResource& resource) : resource_(resource) {}
    void SetOperation(int code, int) override {
        Close();
        resource_.OperationText(code, current_);
        if (current_.empty())
            current_ = "(code " + std::to_string(code) + ")";
    }
    void ReportDriveOperation(int base, int value, int index) override {
        // Drive steps by their kind; the table's description would split them per drive.
        (void)value;
        (void)index;
        Close();
        current_ = base == 7 || base == 29 ? "Erasing: (drive)" : base == 18 || base == 40 ? "Writing: (drive)"
                                                                                            : "drive step " + std::to_string(base);
    }
    void Close() {
        const auto now = Clock::now();
        if (!current_.empty())
            times[current_] += std::chrono::duration<double, std::milli>(now - since_).count();
        since_ = now;
    }
    std::map<std::string, double> times;

private:
    CKvResource& resource_;
    std::string current_ = "Searching (before the first step)";
    Clock::time_point since_ = Clock::now();
};

CaseFigures Failed(std::string what, int result) {
    CaseFigures figures;
    figures.result = result ? result : -1;
    figures.failure = std::move(what);
    return figures;
}

}  // namespace

CaseFigures RunUpdateCase(const std::filesystem::path& parent, std::uint64_t mediaBytes, std::size_t imageBytes,
                          int images) {
    if (images < 1 || images > 3)
        return Failed("1 to 3 images", -1);
    WorkFolder work(parent);
    if (work.Path().empty())
        return Failed("no scratch folder under " + parent.string(), -1);
    std::vector<std::string> table = {",Data,0,0x0A,0", ",Janus Drive,2,0x0B,0", ",Hidden 2,2,0x0C,0"};
    const std::uint64_t systemBytes = (imageBytes + 511) / 512 * 512;
    std::uint64_t dataBytes = mediaBytes - 2 * kHiddenBytes - static_cast<std::uint64_t>(images) * systemBytes;
    dataBytes = dataBytes / 512 * 512;
    std::vector<BenchDrive> drives = {{0, 0x0A, dataBytes}, {2, 0x0B, kHiddenBytes}, {2, 0x0C, kHiddenBytes}};
    if (std::string failed = AddFirmwareImages(images, imageBytes, systemBytes, drives, table); !failed.empty())
        return Failed(failed, -1);
    BenchPlayer player(work.Path(), drives, table);
    if (!player.Error().empty())
        return Failed("player: " + player.Error(), -1);
    NoWaitClock clock;
    player.WireSearch(&clock);
    // The formatter's pause before the boot sector goes by the platform's clock.
    platform::install_clock(std::make_unique<NoWaitClock>());

    auto update = [&](PhaseTimes* phases) {
        if (phases)
            player.Updater().SetProgress(phases);
        KvOptionsFace face;
        face.formatData = true;
        face.fullErase = true;
        face.yes = true;
        KvUpdateRoad road(player.Updater(), face, {}, work.Path() / "state");
        const int result = road.DoUpdate();
        player.Updater().CloseDevice();
        if (phases)
            phases->Close();
        return result;
    };
    // First the player gets its layout and a formatted data area (no HDS
    // files on it: the timed update lists the volume for them and finds none).
    if (int err = update(nullptr))
        return Failed("the first, untimed update", err);

    CaseFigures figures;
    PhaseTimes phases(*player.Updater().Resource());
    player.Disks().Reset();
    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    figures.result = update(&phases);
    figures.cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    figures.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    figures.counts = player.Disks().Counts();
    figures.phaseMs = phases.times;
    if (figures.result)
        figures.failure = "update";
    return figures;
}

}  // namespace hvx::updater::bench
