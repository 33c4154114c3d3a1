/*
 * Answers questions about drive letters through Win32 calls and opens the raw volume behind a
 * letter. WindowsDriveView keeps no state, so its answers come fresh from the system. open_volume
 * passes the handle from open_device, with any write refusal, to a WindowsVolume, which then still
 * answers geometry queries but turns down pass-through commands.
 */
#include "platform/windows/windows_drive_view.h"

#include "platform/windows/windows_disk_queries.h"
#include "platform/windows/windows_pass_through.h"

#include <cctype>
#include <windows.h>

namespace hvx::platform::windows {

namespace {

bool valid_letter(char letter) { return std::isalpha(static_cast<unsigned char>(letter)) != 0; }

std::wstring root_of(char letter) {
    return std::wstring{wchar_t(std::toupper(static_cast<unsigned char>(letter))), L':', L'\\'};
}

// The raw volume behind a letter: one handle for the volume's life.
class WindowsVolume : public Volume {
public:
    WindowsVolume(Handle handle, int write_refusal) : handle_(std::move(handle)), write_refusal_(write_refusal) {}

    ScsiResult pass_through(ScsiCommand& command) override {
        if (write_refusal_) {
            // The pass-through needs read and write access to the volume.
            ScsiResult refused;
            // The command is left untouched, and os_error carries the reason recorded when the
            // volume was opened.
            refused.transport = TransportResult::IoError;
            refused.os_error = write_refusal_;
            return refused;
        }
        return windows_spt::execute(handle_.get(), command);
    }

    std::optional<DiskGeometry> geometry() override {
        DiskGeometry g;
        if (query_geometry(handle_.get(), g) != 0)
            return std::nullopt;
        return g;
    }

    int write_refusal() const override { return write_refusal_; }

private:
    Handle handle_;
    int write_refusal_;
};

}  // namespace

DriveType WindowsDriveView::drive_type(char letter) {
    if (!valid_letter(letter))
        return DriveType::NoRootDir;
    UINT type = ::GetDriveTypeW(root_of(letter).c_str());
    // The cast relies on DriveType using the Win32 numbering, from DRIVE_UNKNOWN (0) to
    // DRIVE_RAMDISK (6); larger values become Unknown.
    return type <= DRIVE_RAMDISK ? DriveType(type) : DriveType::Unknown;
}

std::optional<std::filesystem::path> WindowsDriveView::root_folder(char letter) {
    if (!valid_letter(letter))
        return std::nullopt;
    const std::wstring root = root_of(letter);
    // A drive without a medium has a letter but no file system to show.
    DWORD serial = 0;
    if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return std::nullopt;
    return std::filesystem::path(root);
}

std::unique_ptr<Volume> WindowsDriveView::open_volume(char letter) {
    const std::wstring path = volume_device_path(letter);
    if (path.empty())
        return nullptr;
    int os_error = 0, write_refusal = 0;
    Handle handle = open_device(path, os_error, write_refusal);
    // A refused write is not a failure here. Null means that no handle could be had at all, and
    // os_error is not passed on.
    if (!handle.valid())
        return nullptr;
    return std::make_unique<WindowsVolume>(std::move(handle), write_refusal);
}

std::vector<char> WindowsDriveView::letters() {
    std::vector<char> out;
    DWORD mask = ::GetLogicalDrives();
    // Bit 0 stands for A: a mask of 0x0C has bits 2 and 3 set and gives C and D.
    for (int i = 0; i < 26; ++i)
        if (mask & (1u << i))
            out.push_back(char('A' + i));
    return out;
}

}  // namespace hvx::platform::windows
