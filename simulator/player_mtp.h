#pragma once
// A virtual player running its normal firmware as an MTP device: the
// vendor operations it answers (no data phase).
//
//   0x97F3 reset to recovery     leaves the bus, back in its ROM mode
//   0x97F4 reset to updater (0)  leaves the bus, back in updater mode
//   0x97F5 updater version (0xFE, 7)  response parameters 1-3: major, minor,
//                                revision of the drive tagged 0xFE; 0x2002 without one
//   0x97F2 erase boot manager    clears the first system drive's versions
//   0x97F1 chip reset            leaves the bus, back in its firmware's mode
//                                (in its ROM when the boot manager is erased)
// Other operations answer 0x2005 (operation not supported).

#include "simulator/device_description.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace hvx::sim {

struct MtpReply {
    bool reached = true;  // false when the device is no longer there
    std::uint16_t code = 0x2001;
    std::vector<std::uint32_t> params;
};

MtpReply mtp_operation(const std::filesystem::path& root, const DeviceDescription& d, std::uint16_t code,
                       const std::vector<std::uint32_t>& params);

// Where a chip reset takes the player: its ROM when the first system drive
// (the boot manager) has been erased or there is none, else its firmware.
bool boot_manager_present(const std::filesystem::path& player_folder);

}  // namespace hvx::sim
