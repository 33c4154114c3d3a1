// Raw volumes and physical drives.

#include "platform/windows/windows_backend.h"

#include <cerrno>

namespace hvx::platform::windows {

namespace {

class WindowsRawDiskProvider : public RawDiskProvider {
public:
    std::unique_ptr<RawDisk> open_volume(char, int& os_error) override {
        os_error = ENOTSUP;
        return nullptr;
    }
    std::unique_ptr<RawDisk> open_physical(int, int& os_error) override {
        os_error = ENOTSUP;
        return nullptr;
    }
};

}  // namespace

std::unique_ptr<RawDiskProvider> make_windows_raw_disks() { return std::make_unique<WindowsRawDiskProvider>(); }

}  // namespace hvx::platform::windows
