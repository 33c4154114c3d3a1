/*
 * Chooses which drive-table entry to download and lays out the bytes for the boot ROM. Over HID,
 * one command report announces the image length and data reports of one id byte plus payload carry
 * the image; a recovery download follows the packet list instead. The report builders write into
 * the caller's span.
 */
#include "updater/device/kv_download_reports.h"

#include "updater/app/kv_config_info.h"

#include <algorithm>

namespace hvx::updater {

namespace {

void put_le32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put_be32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

bool contains_either(const std::string& text, const char* lower, const char* upper) {
    return text.find(lower) != std::string::npos || text.find(upper) != std::string::npos;
}

}  // namespace

std::uint8_t RecoveryImageEntry(const CKvConfigInfo& config) {
    // Preset, so the fallback to tag 0x01 runs when the search leaves the index untouched.
    std::uint8_t index = kNoEntry;
    config.FindUpdaterEntry(index);
    return index != kNoEntry ? index : config.FindTag(0x01);
}

std::uint8_t HidImageEntry(const CKvConfigInfo& config) {
    std::uint8_t index = config.FindTag(0xFF);
    return index != kNoEntry ? index : config.FindTag(0x01);
}

std::vector<KvPacket> RecoveryPackets(std::size_t imageBytes) {
    std::vector<KvPacket> packets;
    // Rounds up: 10000 bytes give three packets of 4096, 4096 and 1808 bytes. An empty image gives
    // none.
    packets.reserve((imageBytes + kRecoveryPacketBytes - 1) / kRecoveryPacketBytes);
    for (std::size_t at = 0; at < imageBytes; at += kRecoveryPacketBytes)
        packets.push_back({at, std::min(kRecoveryPacketBytes, imageBytes - at)});
    return packets;
}

// The span must hold at least 32 bytes, since indices up to 31 are written unchecked. The image
// length goes in twice, little-endian at 9 and big-endian at 17.
void BuildHidCommandReport(std::span<std::uint8_t> report, std::uint32_t imageBytes) {
    std::fill(report.begin(), report.end(), kHidFill);
    report[0] = kHidCommandReportId;
    report[1] = 'B';
    report[2] = 'L';
    report[3] = 'T';
    report[4] = 'C';
    put_le32(report, 5, 1);  // command tag
    put_le32(report, 9, imageBytes);
    report[13] = 0;  // flags
    report[14] = 0;  // unit
    report[15] = 0;  // command length
    report[16] = 2;  // first command byte
    put_be32(report, 17, imageBytes);
    std::fill(report.begin() + 21, report.begin() + 32, 0);
}

std::size_t HidDataReportCount(std::size_t imageBytes, std::size_t reportBytes) {
    // reportBytes must be at least 2, or this divisor is 0. With 1025-byte reports, 3000 bytes
    // need (3000 + 1023) / 1024 = 3.
    const std::size_t payload = reportBytes - 1;
    return (imageBytes + payload - 1) / payload;
}

void BuildHidDataReport(std::span<std::uint8_t> report, std::span<const std::uint8_t> payload) {
    std::fill(report.begin(), report.end(), kHidFill);
    report[0] = kHidDataReportId;
    std::copy_n(payload.begin(), std::min(payload.size(), report.size() - 1), report.begin() + 1);
}

bool IsPlayerHidInterface(const std::string& name) {
    return contains_either(name, "hid#vid_2a7b", "HID#VID_2A7B") &&
           (contains_either(name, "pid_6400", "PID_6400") || contains_either(name, "pid_6470", "PID_6470") ||
            contains_either(name, "pid_6480", "PID_6480"));
}

}  // namespace hvx::updater
