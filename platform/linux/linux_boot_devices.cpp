// The player's boot ROM on Linux: the recovery-class device through libusb
// (one bulk OUT transfer per packet, libusb cancels a transfer that times
// out), the HID device through its hidraw node (one write() per report after
// poll() says it can take one). Opening either needs the udev rule shipped
// in packaging/udev/ for a user who is not root.

#include "platform/boot_devices.h"
#include "platform/linux/linux_udev_rule.h"
#include "platform/linux/linux_hidraw.h"

#include <libusb.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace hvx::platform {

namespace {

constexpr std::uint16_t kRomVendor = 0x2A7B;
constexpr std::uint16_t kRecoveryProducts[] = {0x6120, 0x6200, 0x6300};

// Pass real libusb failures only: 0 has no case here and would come out as EIO, like every other
// code not listed.
int errno_of(int usb_error) {
    switch (usb_error) {
    case LIBUSB_ERROR_ACCESS: return EACCES;
    case LIBUSB_ERROR_NO_DEVICE: return ENODEV;
    case LIBUSB_ERROR_NOT_FOUND: return ENOENT;
    case LIBUSB_ERROR_BUSY: return EBUSY;
    case LIBUSB_ERROR_TIMEOUT: return ETIMEDOUT;
    case LIBUSB_ERROR_PIPE: return EPIPE;
    case LIBUSB_ERROR_NO_MEM: return ENOMEM;
    default: return EIO;
    }
}

// Bus 1, address 12 gives "usb:001:012". The address is handed out anew when a device is plugged
// in again, so a path serves only while the device stays attached.
std::string usb_path(libusb_device* d) {
    char text[32];
    std::snprintf(text, sizeof text, "usb:%03u:%03u", libusb_get_bus_number(d), libusb_get_device_address(d));
    return text;
}

// The descriptor is read without opening the device, so listing works even for a user who has no
// right to open it.
bool is_recovery_device(libusb_device* d) {
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(d, &desc) != 0 || desc.idVendor != kRomVendor)
        return false;
    for (std::uint16_t p : kRecoveryProducts)
        if (desc.idProduct == p)
            return true;
    return false;
}

// The first bulk OUT endpoint of interface 0, or 0.
std::uint8_t bulk_out_endpoint(libusb_device* d) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(d, &config) != 0 || !config)
        return 0;
    // 0 can stand for "none" because endpoint 0 is the control endpoint and never a bulk one.
    std::uint8_t found = 0;
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
        for (int i = 0; i < alt.bNumEndpoints && !found; ++i) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[i];
            // The low two bits of bmAttributes hold the transfer type, and the top bit of the
            // address the direction: a bulk endpoint at 0x02 matches, one at 0x82 is IN and is
            // passed over.
            if ((ep.bmAttributes & 3) == LIBUSB_TRANSFER_TYPE_BULK && !(ep.bEndpointAddress & LIBUSB_ENDPOINT_IN))
                found = ep.bEndpointAddress;
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

// Owns an open handle on which interface 0 is already claimed. The destructor gives the interface
// back first, as that needs the handle still open; with auto-detach set, the release also lets a
// detached kernel driver return.
class UsbBulkPort : public DownloadPort {
public:
    UsbBulkPort(libusb_device_handle* handle, std::uint8_t endpoint) : handle_(handle), endpoint_(endpoint) {}
    ~UsbBulkPort() override {
        libusb_release_interface(handle_, 0);
        libusb_close(handle_);
    }
    WriteResult write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) override {
        int done = 0;
        int rc = libusb_bulk_transfer(handle_, endpoint_, const_cast<unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()), &done, static_cast<unsigned>(timeout.count()));
        WriteResult r;
        // libusb fills in the count even when the transfer times out, so the caller can see how
        // much of the packet went out before the error.
        r.written = static_cast<std::size_t>(done);
        if (rc == LIBUSB_ERROR_TIMEOUT)
            r.status = WriteStatus::TimedOut;
        else if (rc != 0)
            r.status = WriteStatus::Failed;
        else
            r.status = r.written == bytes.size() ? WriteStatus::Done : WriteStatus::Short;
        r.os_error = rc ? errno_of(rc) : 0;
        return r;
    }

private:
    libusb_device_handle* handle_;
    std::uint8_t endpoint_;
};

class HidrawPort : public DownloadPort {
public:
    explicit HidrawPort(int fd) : fd_(fd) {}
    ~HidrawPort() override { ::close(fd_); }
    WriteResult write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) override {
        WriteResult r;
        pollfd p{fd_, POLLOUT, 0};
        int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
        if (ready == 0) {
            // Nothing was started, so there is nothing to cancel.
            r.status = WriteStatus::TimedOut;
            r.os_error = ETIMEDOUT;
            return r;
        }
        if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            r.os_error = ready < 0 ? errno : EIO;
            return r;
        }
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            r.os_error = errno;
            // The node is opened non-blocking, so one that cannot take the report after all
            // answers EAGAIN, which counts as a timeout rather than a failure.
            r.status = errno == EAGAIN ? WriteStatus::TimedOut : WriteStatus::Failed;
            return r;
        }
        r.written = static_cast<std::size_t>(n);
        r.status = r.written == bytes.size() ? WriteStatus::Done : WriteStatus::Short;
        return r;
    }

private:
    int fd_;
};

// The libusb context is made on first use and shared by listing and opening under one mutex; the
// HID calls go to hidraw nodes and use neither. Ports from open_recovery() must be destroyed
// before this object, since libusb needs its handles closed before the context ends.
class LinuxBootDevices : public BootDevices {
public:
    ~LinuxBootDevices() override {
        if (context_)
            libusb_exit(context_);
    }
    std::string name() const override { return "linux"; }

    std::vector<std::string> recovery_interfaces() override {
        std::vector<std::string> paths;
        visit([&](libusb_device* d) {
            if (is_recovery_device(d))
                paths.push_back(usb_path(d));
            return false;
        });
        return paths;
    }

    // The bus is listed afresh, so a number may mean another device after a plug or unplug. With
    // two devices, 0 and 1 give a path; 2 or a negative number gives an empty string.
    std::string recovery_numbered_path(int n) override {
        auto paths = recovery_interfaces();
        return n >= 0 && n < static_cast<int>(paths.size()) ? paths[n] : std::string{};
    }

    std::unique_ptr<DownloadPort> open_recovery(const std::string& path, int& os_error) override {
        std::unique_ptr<DownloadPort> port;
        // This stands unless a matching device is met, also when libusb cannot start and visit()
        // never calls back.
        os_error = ENOENT;
        visit([&](libusb_device* d) {
            if (!is_recovery_device(d) || usb_path(d) != path)
                return false;
            libusb_device_handle* handle = nullptr;
            if (int rc = libusb_open(d, &handle); rc != 0) {
                os_error = errno_of(rc);
                return true;
            }
            // Must come before the claim: it makes libusb detach a kernel driver bound to the
            // interface, which would otherwise leave the claim failing as busy.
            libusb_set_auto_detach_kernel_driver(handle, 1);
            std::uint8_t endpoint = bulk_out_endpoint(d);
            int rc = endpoint ? libusb_claim_interface(handle, 0) : LIBUSB_ERROR_NOT_FOUND;
            if (rc != 0) {
                os_error = errno_of(rc);
                libusb_close(handle);
                return true;
            }
            os_error = 0;
            // From here the port owns the handle; the failure exits above have to close it
            // themselves.
            port = std::make_unique<UsbBulkPort>(handle, endpoint);
            return true;
        });
        return port;
    }

    std::vector<HidInterface> hid_interfaces() override {
        std::vector<HidInterface> result;
        for (auto& node : linux_hidraw::scan())
            result.push_back({node.device, node.name});
        return result;
    }

    std::unique_ptr<DownloadPort> open_hid(const std::string& path, std::vector<std::uint8_t>& descriptor,
                                           int& os_error) override {
        int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            os_error = errno;
            return nullptr;
        }
        int size = 0;
        hidraw_report_descriptor desc{};
        // The size is checked before use because the descriptor is later copied out of a fixed
        // array of HID_MAX_DESCRIPTOR_SIZE bytes.
        if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size < 0 || size > HID_MAX_DESCRIPTOR_SIZE) {
            os_error = errno ? errno : EIO;
            ::close(fd);
            return nullptr;
        }
        // The next ioctl reads this field to learn how many bytes to deliver, so it has to be set
        // first.
        desc.size = static_cast<std::uint32_t>(size);
        if (::ioctl(fd, HIDIOCGRDESC, &desc) < 0) {
            os_error = errno;
            ::close(fd);
            return nullptr;
        }
        descriptor.assign(desc.value, desc.value + desc.size);
        os_error = 0;
        return std::make_unique<HidrawPort>(fd);
    }

    bool access_rule_installed(std::string& where) override { return linux_udev::find_player_rule(where); }

private:
    // Calls `f` for each device on the bus until it returns true.
    template <typename F>
    void visit(F f) {
        // The lock is held while `f` runs and is not recursive, so `f` must not call anything that
        // visits again, such as recovery_interfaces().
        std::lock_guard lock(mutex_);
        if (!context_ && libusb_init(&context_) != 0) {
            context_ = nullptr;
            return;
        }
        libusb_device** list = nullptr;
        ssize_t count = libusb_get_device_list(context_, &list);
        for (ssize_t i = 0; i < count; ++i)
            if (f(list[i]))
                break;
        // This drops the list's references to the devices too. A device opened in `f` survives
        // because its handle holds a reference of its own.
        if (list)
            libusb_free_device_list(list, 1);
    }

    std::mutex mutex_;
    libusb_context* context_ = nullptr;
};

}  // namespace

std::unique_ptr<BootDevices> make_linux_boot_devices() { return std::make_unique<LinuxBootDevices>(); }

}  // namespace hvx::platform
