/*
 * Builds a virtual player and an updater wired to it, plus the scratch folder both live in. The
 * constructor writes the player to a bus folder, puts the drive table into a resource module,
 * loads the configuration from it and then stacks updater, counting disks and transport on top. It
 * reports failure through Error() and leaves the later parts unmade, so callers check that before
 * they use the transport or updater.
 */
#include "updater/device/bench/bench_player.h"

#include "simulator/player_allocation.h"
#include "simulator/sim_folder.h"
#include "simulator/virtual_player.h"
#include "updater/device/kv_updater_search.h"

#include <cstdlib>
#include <system_error>

namespace hvx::updater::bench {

namespace fs = std::filesystem;

namespace {

// The number of rows is stored under the first id, and row i under 301 + i.
constexpr std::uint32_t kDriveTableCount = 300;
constexpr std::uint32_t kDriveTableFirst = 301;

// Low byte first: 300 (0x012C) becomes 2C 01.
std::vector<std::uint8_t> LittleEndian16(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

// A resource text: UTF-16LE with its terminator.
std::vector<std::uint8_t> Utf16Text(const std::string& ascii) {
    // Widening each char with a zero byte is right for ASCII only. "A" gives 41 00 00 00, the last
    // two being the terminator.
    std::vector<std::uint8_t> bytes;
    for (char c : ascii) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

}  // namespace

WorkFolder::WorkFolder(const fs::path& parent) : previous_(fs::current_path()) {
    // mkdtemp writes the final name over the X's in this string. If it fails, path_ stays empty
    // and the current directory is unchanged, which callers detect through Path().
    std::string pattern = (parent / "kvdevice-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return;
    path_ = pattern;
    fs::current_path(path_);
}

WorkFolder::~WorkFolder() {
    // The error-code overloads keep the destructor from throwing. The old directory is restored
    // first, so the process isn't left standing in a deleted one.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    if (!path_.empty())
        fs::remove_all(path_, ignored);
}

BenchPlayer::BenchPlayer(const fs::path& folder, const std::vector<BenchDrive>& drives,
                         const std::vector<std::string>& driveTable)
    : drives_(drives), module_(ResourceModule::Program()) {
    sim::PlayerState state;
    state.sector_bytes = 512;
    for (const BenchDrive& d : drives) {
        sim::PlayerDrive drive;
        drive.type = d.type;
        drive.tag = d.tag;
        drive.bytes = d.bytes;
        state.drives.push_back(drive);
    }
    // The media is sized from its drives, so it follows from the list passed in.
    state.media_bytes = sim::place_back_to_back(state.drives);
    busFolder_ = folder / "bus";
    const fs::path& busFolder = busFolder_;
    sim::SimFolder bus(busFolder);
    sim::SimFolder::CreateOptions options;
    options.description = sim::player_description(true);
    options.player = state;
    if (error_ = bus.create("player", options); !error_.empty())
        return;

    // The module is filled before the resource and configuration are built, because Load reads
    // through them.
    module_.Add(kInfoResourceType, kDriveTableCount, kLanguageInvariant,
                LittleEndian16(static_cast<std::uint16_t>(driveTable.size())));
    for (std::size_t i = 0; i < driveTable.size(); ++i)
        module_.Add(kInfoResourceType, kDriveTableFirst + static_cast<std::uint32_t>(i), kLanguageInvariant,
                    Utf16Text(driveTable[i]));
    resource_ = std::make_unique<CKvResource>(&config_, 0x0409, module_);
    if (config_.Load(resource_.get()) != 0) {
        error_ = "the configuration cannot be loaded";
        return;
    }
    updater_ = std::make_unique<CKvUpdater>(&config_);
    updater_->AttachResource(resource_.get());
    updater_->AttachLogger(&log_);
    updater_->SetProgress(&progress_);

    platform_ = platform::make_virtual_platform(busFolder.string());
    disks_ = std::make_unique<CountingRawDisks>(platform::make_virtual_raw_disks(busFolder.string()));
    // Takes plain pointers to the updater, drive view and disks. As the last member it is
    // destroyed first, while they still exist.
    transport_ = std::make_unique<CKvScsi_Nt>(updater_.get(), &platform_->drives(), disks_.get());
}

// Needs an empty Error(), since transport_ is null otherwise. The first nonzero code stops the
// sequence and is returned.
int BenchPlayer::OpenAndLock() {
    if (int err = transport_->OpenByDriveLetter(0, 1))
        return err;
    if (int err = transport_->OpenVolume())
        return err;
    return transport_->LockVolume();
}

void BenchPlayer::WireSearch(platform::Clock* clock) {
    KvSearchDevices& d = updater_->SearchDevices();
    d.mscOptions.osClass = 9;
    d.mscOptions.drives = &platform_->drives();
    // The search makes its own transport, but over the same disks_, so its traffic lands in the
    // same counters. The lambda holds `this`, so no search may run after the player is gone.
    d.mscOptions.makeTransport = [this](CKvUpdater* u) -> std::unique_ptr<CKvScsi> {
        return std::make_unique<CKvScsi_Nt>(u, &platform_->drives(), disks_.get());
    };
    d.clock = clock;
    d.lockFolder = busFolder_;
}

// `number` is the position in the constructor's drive list; one past the end makes at() throw.
KvAllocationEntry BenchPlayer::Entry(std::uint8_t number) const {
    const BenchDrive& d = drives_.at(number);
    return KvAllocationEntry{number, d.type, d.tag, d.bytes};
}

}  // namespace hvx::updater::bench
