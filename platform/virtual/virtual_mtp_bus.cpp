// The virtual players in MTP mode on a simulator bus. MTP is always
// available here.

#include "platform/mtp_bus.h"
#include "simulator/player_modes.h"
#include "simulator/player_mtp.h"
#include "simulator/sim_folder.h"

namespace hvx::platform {

namespace {

// A missing or non-hexadecimal value gives 0. strtoul takes an optional 0x, so "0x1A2B" and "1a2b"
// both give 0x1A2B; a longer value such as "12345" keeps its low 16 bits, 0x2345.
std::uint16_t hex16(const sim::DeviceDescription& d, const char* key) {
    auto it = d.extra.find(key);
    return it == d.extra.end() ? 0 : static_cast<std::uint16_t>(std::strtoul(it->second.c_str(), nullptr, 16));
}

class VirtualMtpDevice : public MtpDevice {
public:
    VirtualMtpDevice(std::filesystem::path root, sim::DeviceDescription d) : root_(std::move(root)), d_(std::move(d)) {}
    MtpResponse operation(std::uint16_t code, const std::vector<std::uint32_t>& params) override {
        MtpResponse r;
        // The session ends when the device leaves the bus or changes its mode.
        bool here = false;
        // The whole description is compared with the copy taken at opening, so a change of any
        // property in its text fails the operation, not only a change of mode. The response then
        // goes back as it was initialised.
        for (const auto& now : sim::SimFolder(root_).on_bus())
            if (now.name == d_.name)
                here = now.to_text() == d_.to_text();
        if (!here)
            return r;
        sim::MtpReply reply = sim::mtp_operation(root_, d_, code, params);
        r.sent = reply.reached;
        r.code = reply.code;
        r.params = reply.params;
        r.params_known = true;
        return r;
    }

private:
    std::filesystem::path root_;
    sim::DeviceDescription d_;
};

class VirtualMtpBus : public MtpBus {
public:
    explicit VirtualMtpBus(std::filesystem::path root) : root_(std::move(root)) {}
    std::string name() const override { return "virtual"; }
    bool available(std::string& why) override {
        why = "MTP available on the virtual bus.";
        return true;
    }
    std::vector<MtpDeviceInfo> devices() override {
        std::vector<MtpDeviceInfo> found;
        for (const auto& d : sim::SimFolder(root_).on_bus()) {
            if (d.kind != "player" || sim::player_mode(d) != sim::PlayerMode::Mtp)
                continue;
            auto it = d.extra.find("mtp_manufacturer");
            // The device name serves as the id that open() looks up; a missing USB id is listed as
            // 0.
            found.push_back({it == d.extra.end() ? "Orvane" : it->second, hex16(d, "usb_vid"), hex16(d, "usb_pid"), d.name});
        }
        return found;
    }
    // Looks the id up on the bus again, since the device may have left or changed mode after
    // devices() listed it; the result is then null. The opened device has its own copies of the
    // path and description, so it may outlive this bus object.
    std::unique_ptr<MtpDevice> open(const MtpDeviceInfo& device) override {
        for (const auto& d : sim::SimFolder(root_).on_bus())
            if (d.name == device.id && d.kind == "player" && sim::player_mode(d) == sim::PlayerMode::Mtp)
                return std::make_unique<VirtualMtpDevice>(root_, d);
        return nullptr;
    }

private:
    std::filesystem::path root_;
};

}  // namespace

std::unique_ptr<MtpBus> make_virtual_mtp_bus(const std::string& folder) { return std::make_unique<VirtualMtpBus>(folder); }

}  // namespace hvx::platform
