/*
 * Lists hidraw nodes by walking the sysfs class folder, reading each node's device/uevent and
 * taking the USB identity from its HID_ID line. Nodes without a usable identity are left out, and
 * a class folder that cannot be opened gives an empty list.
 */
#include "platform/linux/linux_hidraw.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace hvx::platform::linux_hidraw {

std::optional<std::pair<std::uint16_t, std::uint16_t>> parse_hid_id(const std::string& uevent) {
    std::istringstream lines(uevent);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("HID_ID=", 0) != 0)
            continue;
        unsigned bus = 0, vendor = 0, product = 0;
        char tail = 0;
        // The 7 skips "HID_ID=". "0003:00002A7B:00006400" fills three values and yields 0x2a7b and
        // 0x6400; a character after the product fills tail, makes the count 4 and rejects the
        // line.
        if (std::sscanf(line.c_str() + 7, "%x:%x:%x%c", &bus, &vendor, &product, &tail) != 3 || vendor > 0xFFFF ||
            product > 0xFFFF)
            return std::nullopt;
        return std::pair{std::uint16_t(vendor), std::uint16_t(product)};
    }
    return std::nullopt;
}

std::vector<Node> scan(const std::filesystem::path& sys_class_hidraw, const std::filesystem::path& dev) {
    std::vector<std::pair<int, Node>> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sys_class_hidraw, ec)) {
        const std::string node = entry.path().filename().string();
        // The size test is needed because all_of accepts an empty range, and stoi below would
        // throw on a bare "hidraw".
        if (node.rfind("hidraw", 0) != 0 || node.size() == 6 ||
            !std::all_of(node.begin() + 6, node.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::ifstream file(entry.path() / "device" / "uevent");
        std::stringstream text;
        text << file.rdbuf();
        auto id = parse_hid_id(text.str());
        if (!id)
            continue;
        char name[64];
        std::snprintf(name, sizeof name, "hid#vid_%04x&pid_%04x#", id->first, id->second);
        found.push_back({std::stoi(node.substr(6)), Node{(dev / node).string(), name + node}});
    }
    // Sorting by number puts hidraw2 before hidraw10, which sorting by name would not.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Node> nodes;
    for (auto& [number, n] : found)
        nodes.push_back(std::move(n));
    return nodes;
}

}  // namespace hvx::platform::linux_hidraw
