// The device-free arithmetic of the mass-storage device: the order of the
// wanted allocation table, whether the device's table must change, and the
// number of progress steps of an update.

#include "updater/device/kv_usb_msc_dev_steps.h"

#include <gtest/gtest.h>

using namespace hvx::updater;

namespace {

using S = KvDesiredSlot;

TEST(MscSteps, DesiredOrderPutsTheFirstImageFirstAndTheLastDataDriveLast) {
    const std::vector<std::uint8_t> images = {0x50, 0x60, 0x70};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> systemTags;
        std::size_t data;
        std::size_t hidden;
        std::vector<S> order;
    } cases[] = {
        {"one data drive follows the first image", images, 1, 2,
         {{S::kSystem, 0}, {S::kData, 0}, {S::kHidden, 0}, {S::kHidden, 1}, {S::kSystem, 1}, {S::kSystem, 2}}},
        {"two data drives: the second is last", images, 2, 2,
         {{S::kSystem, 0}, {S::kData, 0}, {S::kHidden, 0}, {S::kHidden, 1}, {S::kSystem, 1}, {S::kSystem, 2},
          {S::kData, 1}}},
        {"three data drives: the third is last", images, 3, 2,
         {{S::kSystem, 0}, {S::kData, 0}, {S::kData, 1}, {S::kHidden, 0}, {S::kHidden, 1}, {S::kSystem, 1},
          {S::kSystem, 2}, {S::kData, 2}}},
        {"no data drive", images, 0, 1, {{S::kSystem, 0}, {S::kHidden, 0}, {S::kSystem, 1}, {S::kSystem, 2}}},
        {"the 0x50 image is first wherever it is listed", {0x60, 0x50}, 1, 0,
         {{S::kSystem, 1}, {S::kData, 0}, {S::kSystem, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvDesiredOrder(c.systemTags, c.data, c.hidden), c.order) << c.what;
}

KvAllocationTable Delivered() {
    KvAllocationTable t;
    t.entries = {{0, 1, 0x50, 4 << 20}, {1, 0, 0x0A, 50 << 20}, {2, 2, 0x0B, 1 << 20},
                 {3, 2, 0x0C, 1 << 20}, {4, 1, 0x60, 4 << 20}, {5, 1, 0x70, 4 << 20}};
    t.count = static_cast<std::uint16_t>(t.entries.size());
    return t;
}

TEST(MscSteps, AllocationChangeIsNeededOnlyWhenTheTableDoesNotFit) {
    const std::uint64_t image = 600000;
    struct Case {
        const char* what;
        void (*change)(KvAllocationTable&, std::vector<KvAllocationEntry>&, std::vector<KvAllocationEntry>&);
        bool needed;
    } cases[] = {
        {"system drives larger than their images", [](auto&, auto&, auto&) {}, false},
        {"a system drive exactly its image's size", [](auto& t, auto&, auto& s) { t.entries[4].size = s[1].size; },
         false},
        {"a system drive smaller than its image", [](auto& t, auto&, auto& s) { t.entries[5].size = s[2].size - 1; },
         true},
        {"a system drive missing", [](auto& t, auto&, auto&) { t.entries[4].tag = 0x61; }, true},
        {"a system drive of another type", [](auto& t, auto&, auto&) { t.entries[0].type = 2; }, true},
        {"the data drive smaller than wanted", [](auto&, auto& d, auto&) { d[0].size = 51 << 20; }, true},
        {"the data drive missing", [](auto& t, auto&, auto&) { t.entries[1].tag = 0x1A; }, true},
        {"one entry more", [](auto& t, auto&, auto&) { t.entries.push_back({6, 2, 0x0D, 512}); }, true},
        {"one entry fewer", [](auto& t, auto&, auto&) { t.entries.pop_back(); }, true},
        {"an entry of another kind does not count",
         [](auto& t, auto&, auto&) { t.entries.push_back({6, 3, 0x0D, 512}); }, false},
        {"hidden drives are not compared", [](auto& t, auto&, auto&) { t.entries[3].size = 0; }, false},
    };
    for (const Case& c : cases) {
        KvAllocationTable table = Delivered();
        std::vector<KvAllocationEntry> data = {{0, 0, 0x0A, 0}};
        std::vector<KvAllocationEntry> system = {{0, 1, 0x50, image}, {0, 1, 0x60, image}, {0, 1, 0x70, image}};
        c.change(table, data, system);
        EXPECT_EQ(KvAllocationChangeNeeded(table, data, system, 2), c.needed) << c.what;
    }
}

TEST(MscSteps, ProgressStepsFollowTheFlags) {
    struct Case {
        int data;
        std::uint16_t flags;
        std::uint8_t fileSystem;
        std::uint8_t protocol;
        std::uint16_t header;
        int steps;
    } cases[] = {
        // S = 3 system drives; V = D.
        {1, 0, 1, 4, 0, 13},
        {1, 0x020, 1, 4, 0, 14},
        {1, OP_INIT_MEDIA, 1, 4, 0, 16},
        {1, OP_DOWNLOAD | OP_ERASE_MEDIA, 2, 4, 0, 13},
        {1, OP_FORMAT_DATA, 1, 3, 0, 23},
        {1, OP_FORMAT_DATA, 2, 3, 0, 30},
        {1, OP_FORMAT_DATA, 1, 4, 0, 26},
        {1, OP_FORMAT_DATA, 1, 6, 0, 23},
        {1, OP_FORMAT_DATA, 1, 6, 0x100, 26},
        {1, OP_FORMAT_DATA | OP_HDS | OP_COPY_DATA2, 1, 5, 0, 29},
        {1, OP_HDS | OP_COPY_DATA2, 1, 5, 0, 13},
        {2, OP_FORMAT_DATA | OP_INIT_MEDIA, 2, 3, 0, 16 + 3 + 20 + 14},
    };
    for (const Case& c : cases) {
        KvStepInputs in;
        in.systemDrives = 3;
        in.dataDrives = c.data;
        in.volumes = c.data;
        in.flags = c.flags;
        in.fileSystem = c.fileSystem;
        in.protocolMajor = c.protocol;
        in.headerFlags = c.header;
        EXPECT_EQ(KvProgressSteps(in), c.steps) << "flags 0x" << std::hex << c.flags << std::dec << " D " << c.data
                                                << " fs " << int(c.fileSystem) << " protocol " << int(c.protocol);
    }
}

}  // namespace
