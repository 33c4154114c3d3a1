// udisks' object paths for block devices: the name as the kernel gives it,
// anything but ASCII letters and digits escaped as udisks escapes it.

#include "platform/linux/linux_udisks.h"

#include <gtest/gtest.h>

namespace hvx::platform {
namespace {

TEST(LinuxUdisks, BlockObjectPaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"sdb1", "/org/freedesktop/UDisks2/block_devices/sdb1"},
        {"mmcblk0p1", "/org/freedesktop/UDisks2/block_devices/mmcblk0p1"},
        {"dm-0", "/org/freedesktop/UDisks2/block_devices/dm_2d0"},
        {"a_b.c", "/org/freedesktop/UDisks2/block_devices/a_5fb_2ec"},
        {"\xc3\xa9", "/org/freedesktop/UDisks2/block_devices/_c3_a9"},
    };
    for (auto [name, path] : cases)
        EXPECT_EQ(linux_udisks::block_object_path(name), path) << name;
}

}  // namespace
}  // namespace hvx::platform
