#include "platform/windows/windows_drive_view.h"

#include <cctype>
#include <windows.h>

namespace hvx::platform::windows {

namespace {

bool valid_letter(char letter) { return std::isalpha(static_cast<unsigned char>(letter)) != 0; }

std::wstring root_of(char letter) {
    return std::wstring{wchar_t(std::toupper(static_cast<unsigned char>(letter))), L':', L'\\'};
}

}  // namespace

DriveType WindowsDriveView::drive_type(char letter) {
    if (!valid_letter(letter))
        return DriveType::NoRootDir;
    UINT type = ::GetDriveTypeW(root_of(letter).c_str());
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

std::unique_ptr<Volume> WindowsDriveView::open_volume(char) { return nullptr; }

std::vector<char> WindowsDriveView::letters() {
    std::vector<char> out;
    DWORD mask = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i)
        if (mask & (1u << i))
            out.push_back(char('A' + i));
    return out;
}

}  // namespace hvx::platform::windows
