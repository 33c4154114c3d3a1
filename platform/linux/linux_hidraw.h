#pragma once
// hidraw nodes as the kernel lists them under /sys/class/hidraw: each node's
// USB identity from its HID_ID, spelled as the updater matches HID interface
// names ("hid#vid_VVVV&pid_PPPP#hidrawN").

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hvx::platform::linux_hidraw {

struct Node {
    std::string device;  // "/dev/hidrawN"
    std::string name;    // "hid#vid_2a7b&pid_6400#hidrawN"
};

// Vendor and product from a uevent's "HID_ID=BBBB:VVVVVVVV:PPPPPPPP" line.
std::optional<std::pair<std::uint16_t, std::uint16_t>> parse_hid_id(const std::string& uevent);

// The nodes under `sys_class_hidraw`, sorted by number.
std::vector<Node> scan(const std::filesystem::path& sys_class_hidraw = "/sys/class/hidraw",
                       const std::filesystem::path& dev = "/dev");

}  // namespace hvx::platform::linux_hidraw
