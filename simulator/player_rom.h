#pragma once
// The boot ROM of a virtual player, the device side of a firmware download:
// as a recovery-class device it takes a raw stream of packets, as a HID
// device one command report announcing the length ("BLTC" command block)
// and then data reports of its output report length. A complete, correct
// updater image starts: the player comes back as the updater mass-storage
// drive. A short or corrupt one is recorded and the ROM waits again.
//
// The image the virtual ROM starts: at least 96 bytes, "QRNX" at byte 0x14,
// bytes 0-3 the image's length and bytes 4-7 the 32-bit sum of every byte
// from 96 on (both little-endian). What a download delivered is kept in
// "<name>.d/download.txt" and its bytes in "<name>.d/download.bin".

#include "simulator/device_description.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace hvx::sim {

inline constexpr const char* kDownloadReportFile = "download.txt";
inline constexpr const char* kDownloadBytesFile = "download.bin";

// Empty when the virtual ROM would start `image`, else why not.
std::string check_updater_image(std::span<const std::uint8_t> image);
// An image of `size` bytes (at least 96) the virtual ROM starts, carrying
// `version` (major, minor, revision) as product and component version in a
// short binary header.
std::vector<std::uint8_t> make_updater_image(std::size_t size, std::uint16_t major = 1, std::uint16_t minor = 0,
                                             std::uint16_t revision = 0);

std::size_t hid_report_length(const DeviceDescription& d);
// The report descriptor the HID ROM reports: output reports 1 and 2 of
// hid_report_length - 1 bytes.
std::vector<std::uint8_t> hid_report_descriptor(const DeviceDescription& d);
// The interface name a host sees for the HID ROM.
std::string hid_interface_name(const DeviceDescription& d);

class PlayerRom {
public:
    enum class Take { Ok, Refused, Stalled, Gone };

    // One opened channel to the ROM of the player `d` on bus `root`.
    PlayerRom(std::filesystem::path root, DeviceDescription d);
    // A channel closed in the middle of an image leaves a short download.
    ~PlayerRom();
    PlayerRom(const PlayerRom&) = delete;
    PlayerRom& operator=(const PlayerRom&) = delete;

    Take write(std::span<const std::uint8_t> bytes);

private:
    bool still_here() const;
    Take take_hid(std::span<const std::uint8_t> bytes);
    void finish();
    void record(const std::string& result);

    std::filesystem::path root_;
    DeviceDescription d_;
    std::string opened_text_;
    bool hid_;
    std::vector<std::uint8_t> image_;
    std::size_t expected_ = 0;  // 0 until known
    bool announced_ = false;    // HID: the command report came
    bool done_ = false;
    long long writes_ = 0;
};

}  // namespace hvx::sim
