// hidraw nodes from a fixture copy of /sys/class/hidraw: the identity of
// each node from its HID_ID, spelled as the updater matches HID interfaces.

#include "platform/linux/linux_hidraw.h"
#include "test_support/source_tree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace hvx::platform {
namespace {

namespace fs = std::filesystem;

fs::path HidrawFixture() { return hvx::testing::source_path("platform/tests/fixtures/linux/hidraw"); }

TEST(LinuxHidraw, ParsesHidIdLines) {
    struct Case {
        const char* uevent;
        bool ok;
        std::uint16_t vendor, product;
    };
    const Case cases[] = {
        {"DRIVER=hid-generic\nHID_ID=0003:00002A7B:00006400\n", true, 0x2A7B, 0x6400},
        {"HID_ID=0003:0000046d:0000c52b", true, 0x046D, 0xC52B},
        {"HID_NAME=x\n", false, 0, 0},
        {"HID_ID=0003:00012A7B:00006400\n", false, 0, 0},  // vendor wider than 16 bits
        {"HID_ID=garbage\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        auto id = linux_hidraw::parse_hid_id(c.uevent);
        ASSERT_EQ(id.has_value(), c.ok) << c.uevent;
        if (id) {
            EXPECT_EQ(id->first, c.vendor);
            EXPECT_EQ(id->second, c.product);
        }
    }
}

TEST(LinuxHidraw, ScansNodesInNumberOrder) {
    auto nodes = linux_hidraw::scan(HidrawFixture(), "/dev");
    ASSERT_EQ(nodes.size(), 2u);  // hidraw2 has no HID_ID, "hidrawx" is not a node
    EXPECT_EQ(nodes[0].device, "/dev/hidraw0");
    EXPECT_EQ(nodes[0].name, "hid#vid_046d&pid_c52b#hidraw0");
    EXPECT_EQ(nodes[1].device, "/dev/hidraw10");
    EXPECT_EQ(nodes[1].name, "hid#vid_2a7b&pid_6400#hidraw10");
    EXPECT_TRUE(linux_hidraw::scan("/no/such/folder").empty());
}

}  // namespace
}  // namespace hvx::platform
