#pragma once
// Players running their normal firmware as MTP devices, and the vendor
// operations sent to them. One backend per process: the virtual bus when
// HVX_SIM names a folder, libmtp on Linux otherwise.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hvx::platform {

struct MtpDeviceInfo {
    std::string manufacturer;  // as the device reports it (may be empty)
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::string id;  // backend's handle for open()
};

struct MtpResponse {
    bool sent = false;          // false: the operation never reached the device
    std::uint16_t code = 0;     // 0x2001 OK
    std::vector<std::uint32_t> params;
    bool params_known = false;  // whether the backend can see the response parameters
};

class MtpDevice {
public:
    virtual ~MtpDevice() = default;
    // A vendor operation without a data phase.
    virtual MtpResponse operation(std::uint16_t code, const std::vector<std::uint32_t>& params) = 0;
};

class MtpBus {
public:
    virtual ~MtpBus() = default;
    virtual std::string name() const = 0;
    // Whether MTP can be used on this system; `why` says what was decided.
    virtual bool available(std::string& why) = 0;
    virtual std::vector<MtpDeviceInfo> devices() = 0;
    virtual std::unique_ptr<MtpDevice> open(const MtpDeviceInfo& device) = 0;
};

MtpBus& mtp_bus();
std::unique_ptr<MtpBus> install_mtp_bus(std::unique_ptr<MtpBus> bus);

std::unique_ptr<MtpBus> make_linux_mtp_bus();
std::unique_ptr<MtpBus> make_virtual_mtp_bus(const std::string& folder);
std::unique_ptr<MtpBus> make_mtp_bus_from_environment();

}  // namespace hvx::platform
