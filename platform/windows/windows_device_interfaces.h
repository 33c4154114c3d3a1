#pragma once
// Present device interfaces of a class, through SetupAPI, in index order;
// and the instance ids of a device node and its ancestors.

#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>

namespace hvx::platform::windows {

// Interface classes the kit uses.
inline constexpr GUID kDiskInterfaceClass = {
    0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
inline constexpr GUID kHidInterfaceClass = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
// The player's recovery driver.
inline constexpr GUID kRecoveryInterfaceClass = {
    0xA441A6E1, 0xEC62, 0x46FB, {0x99, 0x89, 0x2C, 0xD7, 0x8F, 0x1A, 0xAA, 0x34}};

struct DeviceInterface {
    std::wstring path;
    std::uint32_t device_node = 0;  // the configuration manager's DEVINST
};

// Empty when there are none or the enumeration cannot start.
std::vector<DeviceInterface> present_interfaces(const GUID& interface_class);

// The instance id of `device_node`, then of its parent, and so on up to
// `levels` ancestors (fewer at the root).
std::vector<std::string> instance_ids_upwards(std::uint32_t device_node, int levels);

}  // namespace hvx::platform::windows
