/*
 * Lists players that the bus shows without a drive, by looking through the recovery interfaces,
 * the HID interfaces and the MTP devices in turn, and words the note for an entry. An entry
 * carries just the mode and the boot ROM flag, so two players in the same mode look alike.
 */
#include "updater/device/tool/kvdevice_rom_players.h"

#include "platform/boot_devices.h"
#include "platform/mtp_bus.h"
#include "updater/app/kv_config_info.h"
#include "updater/device/kv_download_reports.h"
#include "updater/device/kv_mtp_device.h"

namespace hvx::kvdevice {

std::vector<RomPlayer> FindRomPlayers(const updater::CKvConfigInfo& config) {
    std::vector<RomPlayer> found;
    platform::BootDevices& boot = platform::boot_devices();
    // Recovery interfaces all yield the same entry, so their count is enough.
    for (std::size_t i = 0, n = boot.recovery_interfaces().size(); i < n; ++i)
        found.push_back({"recovery", true});
    for (const platform::HidInterface& hid : boot.hid_interfaces())
        if (updater::IsPlayerHidInterface(hid.name))
            found.push_back({"hid", true});
    // The MTP firmware as the update's search knows it: its manufacturer and
    // either of its product ids.
    std::string manufacturer;
    std::uint16_t vendor = 0, product = 0, altProduct = 0;
    config.MtpManufacturer(manufacturer);
    config.MtpVendorId(vendor);
    config.MtpProductId(product);
    config.MtpAltProductId(altProduct);
    // An alternative product id of 0 means there is none; without that test a device reporting
    // product id 0 could match it.
    for (const platform::MtpDeviceInfo& info : platform::mtp_bus().devices())
        if (updater::CKvMtpDevice::ManufacturerMatches(info.manufacturer, manufacturer) && info.vendor_id == vendor &&
            (info.product_id == product || (altProduct && info.product_id == altProduct)))
            found.push_back({"mtp", false});
    return found;
}

std::string RomPlayerNote(const RomPlayer& player) {
    if (player.bootRom)
        return "stuck in its boot ROM; kvdevice --dir DIR update brings it back (DIR: the firmware folder)";
    return "runs its MTP firmware; kvdevice --dir DIR update updates it (DIR: the firmware folder)";
}

}  // namespace hvx::kvdevice
