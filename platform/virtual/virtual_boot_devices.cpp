// The boot ROMs of the virtual players on a simulator bus: players in
// recovery mode are recovery-class devices, players in HID mode HID
// interfaces; every write goes to the player's ROM as it is.

#include "platform/boot_devices.h"
#include "simulator/player_modes.h"
#include "simulator/player_rom.h"
#include "simulator/sim_folder.h"

#include <cerrno>

namespace hvx::platform {

namespace {

// The prefix keeps the two kinds of path apart: player p1 is sim-recovery:p1 or sim-hid:p1
// according to its mode, and a path of one kind never opens through the other.
constexpr const char* kRecoveryPrefix = "sim-recovery:";
constexpr const char* kHidPrefix = "sim-hid:";

class VirtualPort : public DownloadPort {
public:
    VirtualPort(std::filesystem::path root, sim::DeviceDescription d) : rom_(std::move(root), std::move(d)) {}
    // Maps the ROM's verdict to a write result. Only an accepted write sets `written`, and then to
    // the whole size: there are no partial writes.
    WriteResult write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds) override {
        WriteResult r;
        switch (rom_.write(bytes)) {
        case sim::PlayerRom::Take::Ok:
            r.status = WriteStatus::Done;
            r.written = bytes.size();
            break;
        case sim::PlayerRom::Take::Stalled:
            // The time limit is not waited out: the answer is the same.
            r.status = WriteStatus::TimedOut;
            r.os_error = ETIMEDOUT;
            break;
        case sim::PlayerRom::Take::Refused:
            // Here and for Gone the status keeps its initial value; os_error tells the two apart.
            r.os_error = EINVAL;
            break;
        case sim::PlayerRom::Take::Gone:
            r.os_error = ENODEV;
            break;
        }
        return r;
    }

private:
    sim::PlayerRom rom_;
};

class VirtualBootDevices : public BootDevices {
public:
    explicit VirtualBootDevices(std::filesystem::path root) : folder_(std::move(root)) {}
    std::string name() const override { return "virtual"; }

    std::vector<std::string> recovery_interfaces() override {
        std::vector<std::string> paths;
        for (const auto& d : in_mode(sim::PlayerMode::Recovery))
            paths.push_back(kRecoveryPrefix + d.name);
        return paths;
    }
    // Zero-based, over a list made afresh on each call: with two players, 0 and 1 give paths and 2
    // gives an empty string. A number can mean another player once the bus has changed.
    std::string recovery_numbered_path(int n) override {
        auto paths = recovery_interfaces();
        return n >= 0 && n < static_cast<int>(paths.size()) ? paths[n] : std::string{};
    }
    std::unique_ptr<DownloadPort> open_recovery(const std::string& path, int& os_error) override {
        return open(path, kRecoveryPrefix, sim::PlayerMode::Recovery, os_error);
    }
    std::vector<HidInterface> hid_interfaces() override {
        std::vector<HidInterface> result;
        for (const auto& d : in_mode(sim::PlayerMode::Hid))
            result.push_back({kHidPrefix + d.name, sim::hid_interface_name(d)});
        return result;
    }
    // `descriptor` is filled only on success and `os_error` only on failure. The lookup is done
    // here rather than through open() because the descriptor is built from the description found.
    std::unique_ptr<DownloadPort> open_hid(const std::string& path, std::vector<std::uint8_t>& descriptor,
                                           int& os_error) override {
        std::optional<sim::DeviceDescription> d = find(path, kHidPrefix, sim::PlayerMode::Hid);
        if (!d) {
            os_error = ENOENT;
            return nullptr;
        }
        descriptor = sim::hid_report_descriptor(*d);
        return std::make_unique<VirtualPort>(folder_.root(), *d);
    }

    bool access_rule_installed(std::string& where) override {
        where = "(virtual bus)";
        return true;
    }

private:
    // Asks the folder for the bus on each call; no list of players is kept here between calls.
    std::vector<sim::DeviceDescription> in_mode(sim::PlayerMode mode) const {
        std::vector<sim::DeviceDescription> found;
        for (const auto& d : folder_.on_bus())
            if (d.kind == "player" && sim::player_mode(d) == mode)
                found.push_back(d);
        return found;
    }
    // The mode is checked again on opening, so a path kept from an earlier listing gives nothing
    // once the bus shows its player in another mode.
    std::optional<sim::DeviceDescription> find(const std::string& path, const std::string& prefix,
                                               sim::PlayerMode mode) const {
        if (path.rfind(prefix, 0) != 0)
            return std::nullopt;
        for (const auto& d : in_mode(mode))
            if (prefix + d.name == path)
                return d;
        return std::nullopt;
    }
    std::unique_ptr<DownloadPort> open(const std::string& path, const std::string& prefix, sim::PlayerMode mode,
                                       int& os_error) {
        std::optional<sim::DeviceDescription> d = find(path, prefix, mode);
        if (!d) {
            os_error = ENOENT;
            return nullptr;
        }
        // The port gets its own copies of the folder path and the description, so it does not
        // refer back to this object.
        return std::make_unique<VirtualPort>(folder_.root(), *d);
    }

    sim::SimFolder folder_;
};

}  // namespace

std::unique_ptr<BootDevices> make_virtual_boot_devices(const std::string& folder) {
    return std::make_unique<VirtualBootDevices>(folder);
}

}  // namespace hvx::platform
