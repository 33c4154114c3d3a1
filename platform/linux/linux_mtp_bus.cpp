// Players in MTP mode on Linux, through libmtp. libmtp sends a vendor
// operation without a data phase and reports only whether the device
// answered OK (0x2001); the response parameters stay inside the library, so
// operations that answer with values cannot be read here.

#include "platform/mtp_bus.h"

#include <libmtp.h>
#include <libusb.h>

#include <cstdlib>
#include <mutex>

namespace hvx::platform {

namespace {

constexpr std::uint16_t kResponseOk = 0x2001;
constexpr std::uint16_t kGeneralError = 0x2002;

std::once_flag g_init;

class LibmtpDevice : public MtpDevice {
public:
    explicit LibmtpDevice(LIBMTP_mtpdevice_t* device) : device_(device) {}
    ~LibmtpDevice() override { LIBMTP_Release_Device(device_); }

    MtpResponse operation(std::uint16_t code, const std::vector<std::uint32_t>& p) override {
        MtpResponse r;
        int rc = -1;
        switch (p.size()) {
        case 0: rc = LIBMTP_Custom_Operation(device_, code, 0); break;
        case 1: rc = LIBMTP_Custom_Operation(device_, code, 1, p[0]); break;
        case 2: rc = LIBMTP_Custom_Operation(device_, code, 2, p[0], p[1]); break;
        case 3: rc = LIBMTP_Custom_Operation(device_, code, 3, p[0], p[1], p[2]); break;
        default: return r;
        }
        r.sent = true;
        r.code = rc == 0 ? kResponseOk : kGeneralError;
        LIBMTP_Clear_Errorstack(device_);
        return r;
    }

private:
    LIBMTP_mtpdevice_t* device_;
};

class LinuxMtpBus : public MtpBus {
public:
    std::string name() const override { return "libmtp"; }

    // The rule: libmtp is built in, so MTP is available whenever the USB bus
    // can be enumerated at all (a libusb context can be made).
    bool available(std::string& why) override {
        libusb_context* context = nullptr;
        if (libusb_init(&context) != 0) {
            why = "MTP not available: the USB bus cannot be enumerated (libusb).";
            return false;
        }
        libusb_exit(context);
        why = "MTP available through libmtp " LIBMTP_VERSION_STRING ".";
        return true;
    }

    std::vector<MtpDeviceInfo> devices() override {
        std::call_once(g_init, [] { LIBMTP_Init(); });
        std::vector<MtpDeviceInfo> found;
        LIBMTP_raw_device_t* raw = nullptr;
        int count = 0;
        if (LIBMTP_Detect_Raw_Devices(&raw, &count) != LIBMTP_ERROR_NONE || !raw)
            return found;
        for (int i = 0; i < count; ++i) {
            MtpDeviceInfo info;
            info.vendor_id = raw[i].device_entry.vendor_id;
            info.product_id = raw[i].device_entry.product_id;
            info.id = std::to_string(raw[i].bus_location) + ":" + std::to_string(raw[i].devnum);
            if (LIBMTP_mtpdevice_t* d = LIBMTP_Open_Raw_Device_Uncached(&raw[i])) {
                if (char* m = LIBMTP_Get_Manufacturername(d)) {
                    info.manufacturer = m;
                    std::free(m);
                }
                LIBMTP_Release_Device(d);
            }
            found.push_back(info);
        }
        std::free(raw);
        return found;
    }

    std::unique_ptr<MtpDevice> open(const MtpDeviceInfo& device) override {
        std::call_once(g_init, [] { LIBMTP_Init(); });
        LIBMTP_raw_device_t* raw = nullptr;
        int count = 0;
        std::unique_ptr<MtpDevice> result;
        if (LIBMTP_Detect_Raw_Devices(&raw, &count) != LIBMTP_ERROR_NONE || !raw)
            return result;
        for (int i = 0; i < count && !result; ++i) {
            if (std::to_string(raw[i].bus_location) + ":" + std::to_string(raw[i].devnum) != device.id)
                continue;
            if (LIBMTP_mtpdevice_t* d = LIBMTP_Open_Raw_Device_Uncached(&raw[i]))
                result = std::make_unique<LibmtpDevice>(d);
        }
        std::free(raw);
        return result;
    }
};

}  // namespace

std::unique_ptr<MtpBus> make_linux_mtp_bus() { return std::make_unique<LinuxMtpBus>(); }

}  // namespace hvx::platform
