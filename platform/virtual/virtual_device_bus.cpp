/*
 * Presents a simulator folder as drives and as device news. A drive letter is looked up among the
 * plugged descriptions on each call, and the first match decides; an opened volume then owns its
 * simulated device and sends commands to it. Separately, a watcher thread compares the bus with
 * the last snapshot and reports removals before arrivals. The first snapshot is taken before that
 * thread exists, so devices already there are not reported.
 */
#include "platform/virtual/virtual_device_bus.h"

#include "platform/virtual/virtual_pass_through.h"
#include "simulator/sim_folder.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace hvx::platform {

namespace {

DriveType to_drive_type(const std::string& text) {
    if (text == "removable")
        return DriveType::Removable;
    if (text == "fixed")
        return DriveType::Fixed;
    if (text == "cdrom")
        return DriveType::CdRom;
    return DriveType::Unknown;
}

// A description with access=read-only stands for a device node the user may
// only read: the volume is as the Linux backend opens such a node.
int write_refusal_of(const sim::DeviceDescription& d) {
    // The result is an error number, 0 when writing is allowed: an absent `access` or any other
    // value leaves the volume writable.
    auto access = d.extra.find("access");
    return access != d.extra.end() && access->second == "read-only" ? EACCES : 0;
}

class VirtualVolume : public Volume {
public:
    VirtualVolume(std::unique_ptr<sim::SimDevice> device, int write_refusal)
        : device_(std::move(device)), write_refusal_(write_refusal) {}

    ScsiResult pass_through(ScsiCommand& command) override {
        // Judged by direction alone: a command that carries data to the device is refused before
        // the device sees it, while reads and commands without data go through.
        if (write_refusal_ != 0 && command.direction == DataDirection::ToDevice) {
            ScsiResult refused;
            refused.os_error = write_refusal_;
            return refused;
        }
        return execute_on_sim_device(*device_, command);
    }
    int write_refusal() const override { return write_refusal_; }

    std::optional<DiskGeometry> geometry() override {
        auto medium = device_->medium();
        if (!medium || !device_->present())
            return std::nullopt;
        DiskGeometry g;
        g.media_type = 11;  // removable media
        g.tracks_per_cylinder = 255;
        g.sectors_per_track = 63;
        g.bytes_per_sector = medium->sector_bytes;
        // Whole cylinders only: 1,000,000 sectors / 16065 gives 62, and the remaining 3970 sectors
        // are not counted.
        g.cylinders = std::int64_t(medium->sectors / (255 * 63));
        return g;
    }

private:
    std::unique_ptr<sim::SimDevice> device_;
    int write_refusal_;
};

}  // namespace

VirtualBusProblems virtual_bus_problems(const std::filesystem::path& folder) {
    VirtualBusProblems problems;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        problems.folder_error = "HVX_SIM names " + folder.string() +
                                (std::filesystem::exists(folder, ec) ? ", which is not a folder"
                                                                      : ", a folder that does not exist") +
                                "; create it with hvxsim or correct HVX_SIM";
        return problems;
    }
    // Called only for its list of unreadable files; the devices it returns are dropped.
    sim::SimFolder(folder).on_bus(&problems.unreadable);
    return problems;
}

VirtualDriveView::VirtualDriveView(std::filesystem::path folder)
    : folder_(std::make_unique<sim::SimFolder>(std::move(folder))) {}
VirtualDriveView::~VirtualDriveView() = default;

DriveType VirtualDriveView::drive_type(char letter) {
    for (const auto& d : folder_->plugged())
        if (d.letter == letter)
            return to_drive_type(d.drive_type);
    return DriveType::NoRootDir;
}

std::optional<std::filesystem::path> VirtualDriveView::root_folder(char letter) {
    for (const auto& d : folder_->plugged())
        if (d.letter == letter)
            return folder_->open_device(d)->mounted_folder();
    return std::nullopt;
}

std::unique_ptr<Volume> VirtualDriveView::open_volume(char letter) {
    for (const auto& d : folder_->plugged())
        if (d.letter == letter)
            return std::make_unique<VirtualVolume>(folder_->open_device(d), write_refusal_of(d));
    return nullptr;
}

std::vector<char> VirtualDriveView::letters() {
    std::vector<char> result;
    for (const auto& d : folder_->plugged())
        result.push_back(d.letter);
    // Two devices can share a letter; unique() removes only neighbours, so the sort must come
    // first.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

VirtualDeviceNotifier::VirtualDeviceNotifier(std::filesystem::path folder) : folder_(std::move(folder)) {}

VirtualDeviceNotifier::~VirtualDeviceNotifier() { stop(); }

void VirtualDeviceNotifier::start(Callback callback) {
    // A restart must end the old thread first: it uses callback_, plugged_ and watch_, and
    // assigning to a joinable std::thread ends the program.
    stop();
    callback_ = std::move(callback);
    plugged_.clear();
    // Devices present at start are not news: the program's first scan finds them.
    for (const auto& d : sim::SimFolder(folder_).on_bus())
        plugged_[d.name] = d.to_text();
    watch_ = watch_folder(folder_);
    // Set before the thread starts, or watch() could see false and return at once.
    running_ = true;
    thread_ = std::thread([this] { watch(); });
}

void VirtualDeviceNotifier::stop() {
    // The exchange makes a repeated stop() do nothing, the destructor's included. The callback
    // must not call stop(): it runs on the watcher thread, which cannot join itself.
    if (!running_.exchange(false))
        return;
    // The flag is already false, so the woken thread leaves its loop. watch_ is freed only after
    // the join because the thread waits on it.
    watch_->wake();
    if (thread_.joinable())
        thread_.join();
    watch_.reset();
}

void VirtualDeviceNotifier::watch() {
    while (running_) {
        // The folder's change notification wakes us at once; the timeout
        // also covers folders the system cannot watch.
        watch_->wait(std::chrono::milliseconds(250));
        // Skips a last rescan, so the wake-up from stop() brings no callback.
        if (!running_)
            break;
        rescan();
    }
}

void VirtualDeviceNotifier::rescan() {
    std::map<std::string, std::string> now;
    for (const auto& d : sim::SimFolder(folder_).on_bus())
        now[d.name] = d.to_text();
    // Flags, not counts: going from {a, b} to {b, c, d} gives one RemoveComplete and one Arrival,
    // and the receiver has to look for itself what changed.
    bool removed = false, arrived = false;
    for (const auto& [name, text] : plugged_) {
        auto it = now.find(name);
        if (it == now.end())
            removed = true;
        else if (it->second != text)
            removed = arrived = true;  // re-described: as if unplugged and plugged again
    }
    for (const auto& [name, text] : now)
        if (!plugged_.count(name))
            arrived = true;
    plugged_ = std::move(now);
    if (removed)
        callback_(DeviceChange::RemoveComplete);
    if (arrived)
        callback_(DeviceChange::Arrival);
}

}  // namespace hvx::platform
