#pragma once
// What the boot ROM download puts on the wire, as pure functions: which
// drive-table entry is the image, how a recovery download is cut into
// packets, the HID command and data reports, and which HID interface names
// belong to the player's ROM.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hvx::updater {

class CKvConfigInfo;

inline constexpr std::size_t kRecoveryPacketBytes = 4096;
// The command report carries a 31-byte command block after its id.
inline constexpr std::size_t kMinHidReportBytes = 32;
inline constexpr std::uint8_t kHidCommandReportId = 1;
inline constexpr std::uint8_t kHidDataReportId = 2;
inline constexpr std::uint8_t kHidFill = 0xDB;
inline constexpr std::uint8_t kNoEntry = 0xFF;

// The drive-table entry downloaded to a recovery-class device (tag 0xFF or
// 0xFE, else 0x01) or to a HID device (0xFF, else 0x01); kNoEntry when none.
std::uint8_t RecoveryImageEntry(const CKvConfigInfo& config);
std::uint8_t HidImageEntry(const CKvConfigInfo& config);

struct KvPacket {
    std::size_t offset = 0;
    std::size_t length = 0;
};
// 4096-byte packets in order; the last one holds what is left.
std::vector<KvPacket> RecoveryPackets(std::size_t imageBytes);

// The command report announcing `imageBytes`; `report` is the whole report.
void BuildHidCommandReport(std::span<std::uint8_t> report, std::uint32_t imageBytes);
// Number of data reports for an image (report length L carries L-1 bytes).
std::size_t HidDataReportCount(std::size_t imageBytes, std::size_t reportBytes);
// A data report carrying `payload` (report length - 1 bytes, already padded
// with 0xFF past the image's end).
void BuildHidDataReport(std::span<std::uint8_t> report, std::span<const std::uint8_t> payload);

// Whether a HID interface name is the player's ROM: vendor 2A7B and product
// 6400, 6470 or 6480, each part in all lower or all upper case.
bool IsPlayerHidInterface(const std::string& name);

}  // namespace hvx::updater
