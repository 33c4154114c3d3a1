#pragma once
// How the player reports a failed vendor command: CHECK CONDITION with sense
// key 9 (vendor specific) and its own 16-bit error code, most significant byte
// first, where a standard device puts ASC and ASCQ (sense bytes 12 and 13).

#include "simulator/sim_device.h"

#include <cstdint>

namespace hvx::sim {

constexpr std::uint8_t kSenseVendorSpecific = 0x09;

// The player firmware's error codes this simulator reports.
namespace player_error {
constexpr std::uint16_t kInvalidDriveNumber = 0x101;
constexpr std::uint16_t kInvalidDriveInfo = 0x105;
constexpr std::uint16_t kSectorOutOfBounds = 0x106;
constexpr std::uint16_t kWriteFailure = 0x107;
constexpr std::uint16_t kReadFailure = 0x10D;
constexpr std::uint16_t kMediaHardwareFailure = 0x200;
constexpr std::uint16_t kInvalidMediaInfo = 0x204;
constexpr std::uint16_t kAllocationTooLarge = 0x205;
constexpr std::uint16_t kMediaNotErased = 0x206;
constexpr std::uint16_t kMaximumDrives = 0x209;
constexpr std::uint16_t kInvalidInformation = 0x20B;
constexpr std::uint16_t kMediaNotAllocated = 0x20D;
constexpr std::uint16_t kDriveTypeNotSupported = 0x210;
}  // namespace player_error

ScsiReply device_error(std::uint16_t code);

}  // namespace hvx::sim
