// The player's boot ROM on Windows: the recovery-class device through its
// driver's device interface (or its numbered names on older systems) and the
// HID device through the HID class, both written with overlapped writes that
// are cancelled when they do not complete in time.

#include "platform/windows/windows_backend.h"
#include "platform/windows/windows_device_interfaces.h"
#include "platform/windows/windows_handle.h"
#include "platform/windows/windows_hid_report.h"
#include "platform/windows/windows_text.h"

#include <algorithm>
#include <cerrno>
#include <hidsdi.h>

namespace hvx::platform::windows {

namespace {

constexpr wchar_t kRecoveryClassKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{a441a6e1-ec62-46fb-9989-2cd78f1aaa34}";

// One write at a time, each waited for: the pending write is cancelled on a
// timeout, and the buffer is only given back once the system is done with it.
class OverlappedPort : public DownloadPort {
public:
    OverlappedPort(Handle device, Handle event) : device_(std::move(device)), event_(std::move(event)) {}

    WriteResult write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) override {
        WriteResult result;
        OVERLAPPED op{};
        op.hEvent = event_.get();
        ::ResetEvent(event_.get());
        if (!::WriteFile(device_.get(), bytes.data(), DWORD(bytes.size()), nullptr, &op) &&
            ::GetLastError() != ERROR_IO_PENDING) {
            result.os_error = last_errno();
            return result;
        }
        const DWORD wait = DWORD(std::max<long long>(0, timeout.count()));
        if (::WaitForSingleObject(event_.get(), wait) != WAIT_OBJECT_0) {
            ::CancelIo(device_.get());
            DWORD ignored = 0;
            ::GetOverlappedResult(device_.get(), &op, &ignored, TRUE);
            // Even a write that completed while it was cancelled counts as
            // timed out: the caller stops and never takes it for done.
            result.status = WriteStatus::TimedOut;
            result.os_error = ETIMEDOUT;
            return result;
        }
        DWORD written = 0;
        if (!::GetOverlappedResult(device_.get(), &op, &written, FALSE)) {
            result.os_error = last_errno();
            result.written = written;
            return result;
        }
        result.written = written;
        result.status = written == bytes.size() ? WriteStatus::Done : WriteStatus::Short;
        return result;
    }

private:
    Handle device_;
    Handle event_;
};

std::unique_ptr<DownloadPort> open_port(const std::string& path, DWORD share, int& os_error) {
    const std::wstring wide = widen(path);
    Handle device(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr));
    if (!device.valid()) {
        os_error = last_errno();
        return nullptr;
    }
    Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.valid()) {
        os_error = last_errno();
        return nullptr;
    }
    os_error = 0;
    return std::make_unique<OverlappedPort>(std::move(device), std::move(event));
}

// The output report length from the system's HID library, loaded by name
// from the system folder when needed; nullopt with `os_error` when it or its functions are missing
// or the capabilities cannot be read.
std::optional<std::uint16_t> output_report_length(const std::string& path, int& os_error) {
    using GetPreparsed = BOOLEAN(WINAPI*)(HANDLE, PHIDP_PREPARSED_DATA*);
    using FreePreparsed = BOOLEAN(WINAPI*)(PHIDP_PREPARSED_DATA);
    using GetCaps = NTSTATUS(WINAPI*)(PHIDP_PREPARSED_DATA, PHIDP_CAPS);
    // A separate handle without data access: the capabilities need none.
    const std::wstring wide = widen(path);
    Handle device(::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
    if (!device.valid()) {
        os_error = last_errno();
        return std::nullopt;
    }
    HMODULE hid = static_cast<HMODULE>(load_system_library(L"hid.dll"));
    if (!hid) {
        os_error = last_errno();
        return std::nullopt;
    }
    auto symbol = [&](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(hid, name)); };
    auto get_preparsed = reinterpret_cast<GetPreparsed>(symbol("HidD_GetPreparsedData"));
    auto free_preparsed = reinterpret_cast<FreePreparsed>(symbol("HidD_FreePreparsedData"));
    auto get_caps = reinterpret_cast<GetCaps>(symbol("HidP_GetCaps"));
    std::optional<std::uint16_t> length;
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!get_preparsed || !free_preparsed || !get_caps) {
        os_error = ENOTSUP;
    } else if (!get_preparsed(device.get(), &preparsed)) {
        os_error = last_errno();
    } else {
        HIDP_CAPS caps{};
        if (get_caps(preparsed, &caps) == HIDP_STATUS_SUCCESS)
            length = caps.OutputReportByteLength;
        else
            os_error = EIO;
        free_preparsed(preparsed);
    }
    ::FreeLibrary(hid);
    return length;
}

class WindowsBootDevices : public BootDevices {
public:
    std::string name() const override { return "windows"; }

    std::vector<std::string> recovery_interfaces() override {
        std::vector<std::string> paths;
        for (const DeviceInterface& found : present_interfaces(kRecoveryInterfaceClass))
            paths.push_back(narrow(found.path));
        return paths;
    }

    std::string recovery_numbered_path(int n) override {
        if (n < 0)
            return {};
        return "\\\\.\\QrNx3RecDevice" + std::to_string(n);
    }

    // Shared for reading only: no other program may write into the stream.
    std::unique_ptr<DownloadPort> open_recovery(const std::string& path, int& os_error) override {
        if (path.empty()) {
            os_error = ENOENT;
            return nullptr;
        }
        return open_port(path, FILE_SHARE_READ, os_error);
    }

    // The interface path as the system spells it is also the name the
    // updater matches ("\\?\hid#vid_2a7b&pid_6400#...").
    std::vector<HidInterface> hid_interfaces() override {
        std::vector<HidInterface> found;
        for (const DeviceInterface& hid : present_interfaces(kHidInterfaceClass)) {
            const std::string path = narrow(hid.path);
            found.push_back({path, path});
        }
        return found;
    }

    std::unique_ptr<DownloadPort> open_hid(const std::string& path, std::vector<std::uint8_t>& report_descriptor,
                                           int& os_error) override {
        auto length = output_report_length(path, os_error);
        if (!length)
            return nullptr;
        auto port = open_port(path, FILE_SHARE_READ | FILE_SHARE_WRITE, os_error);
        if (port)
            report_descriptor = descriptor_for_output_length(*length);
        return port;
    }

    // Windows' counterpart of the udev rule: the recovery driver has been
    // installed for a device of its interface class at least once.
    bool access_rule_installed(std::string& where) override {
        where = "HKEY_LOCAL_MACHINE\\" + narrow(kRecoveryClassKey);
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRecoveryClassKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return false;
        ::RegCloseKey(key);
        return true;
    }
};

}  // namespace

std::unique_ptr<BootDevices> make_windows_boot_devices() { return std::make_unique<WindowsBootDevices>(); }

}  // namespace hvx::platform::windows
