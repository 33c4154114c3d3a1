/*
 * Lists the present interfaces of a device class through SetupAPI and climbs the device tree
 * through the configuration manager. The DEVINST stored beside each path can serve as the starting
 * node for instance_ids_upwards. When a system call fails, both functions return what they have
 * gathered instead of an error.
 */
#include "platform/windows/windows_device_interfaces.h"

#include "platform/windows/windows_text.h"

#include <cfgmgr32.h>
#include <setupapi.h>

namespace hvx::platform::windows {

std::vector<DeviceInterface> present_interfaces(const GUID& interface_class) {
    std::vector<DeviceInterface> found;
    HDEVINFO set = ::SetupDiGetClassDevsW(&interface_class, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return found;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!::SetupDiEnumDeviceInterfaces(set, nullptr, &interface_class, index, &data))
            break;  // ERROR_NO_MORE_ITEMS, or the list cannot be read further
        // The first call passes no buffer and only reports the size. If that size stays 0, the
        // test below skips this interface and the loop moves to the next index.
        DWORD needed = 0;
        ::SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr);
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            continue;
        std::vector<std::uint8_t> buffer(needed);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        // cbSize takes the fixed size of the structure, not of the whole buffer; SetupAPI rejects
        // other values.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (!::SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, &device))
            continue;
        found.push_back({std::wstring(detail->DevicePath), device.DevInst});
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return found;
}

std::vector<std::string> instance_ids_upwards(std::uint32_t device_node, int levels) {
    std::vector<std::string> ids;
    DEVINST node = device_node;
    // Level 0 is the device itself, so levels = 2 gives at most three ids and a negative value
    // gives none.
    for (int level = 0; level <= levels; ++level) {
        wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
        if (::CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS)
            break;
        ids.push_back(narrow(id, wcslen(id)));
        DEVINST parent = 0;
        if (::CM_Get_Parent(&parent, node, 0) != CR_SUCCESS)
            break;
        node = parent;
    }
    return ids;
}

}  // namespace hvx::platform::windows
