/*
 * Turns drive tags, drive counts, allocation entries and flag bits into an allocation order, a yes
 * or no on replacing the device's table, and a progress total. The functions share no state and do
 * not call each other, so they can run in any order. The order names drives by list and index, so
 * it holds only while the caller's lists stay unchanged.
 */
#include "updater/device/kv_usb_msc_dev_steps.h"

#include <algorithm>

namespace hvx::updater {

namespace {
constexpr std::uint8_t kFirstImageTag = 0x50;
}

std::vector<KvDesiredSlot> KvDesiredOrder(std::span<const std::uint8_t> systemTags, std::size_t dataDrives,
                                          std::size_t hiddenDrives) {
    std::vector<KvDesiredSlot> order;
    const auto first = std::find(systemTags.begin(), systemTags.end(), kFirstImageTag);
    // Without a 0x50 tag this equals systemTags.size(), so the later loop skips nothing and lists
    // every system drive. Tags {0x40, 0x50} with three data drives and one hidden give system 1,
    // data 0, data 1, hidden 0, system 0, data 2.
    const std::size_t firstIndex = static_cast<std::size_t>(first - systemTags.begin());
    if (first != systemTags.end())
        order.push_back({KvDesiredSlot::kSystem, firstIndex});
    // With one data drive "all but the last" is that drive itself, at
    // position 1; with more the last one closes the table.
    const std::size_t leading = dataDrives > 1 ? dataDrives - 1 : dataDrives;
    for (std::size_t i = 0; i < leading; ++i)
        order.push_back({KvDesiredSlot::kData, i});
    for (std::size_t i = 0; i < hiddenDrives; ++i)
        order.push_back({KvDesiredSlot::kHidden, i});
    for (std::size_t i = 0; i < systemTags.size(); ++i)
        if (i != firstIndex)
            order.push_back({KvDesiredSlot::kSystem, i});
    if (dataDrives > 1)
        order.push_back({KvDesiredSlot::kData, dataDrives - 1});
    return order;
}

bool KvAllocationChangeNeeded(const KvAllocationTable& table, std::span<const KvAllocationEntry> dataWanted,
                              std::span<const KvAllocationEntry> systemWanted, std::size_t hiddenDrives) {
    const auto known = std::count_if(table.entries.begin(), table.entries.end(),
                                     [](const KvAllocationEntry& e) { return e.type <= kLogicalDriveHidden; });
    // An exact count also catches surplus entries, which the coverage checks below would miss; for
    // hidden drives it is the only check.
    if (static_cast<std::size_t>(known) != dataWanted.size() + systemWanted.size() + hiddenDrives)
        return true;
    auto covered = [&](const KvAllocationEntry& wanted, std::uint8_t type) {
        return std::any_of(table.entries.begin(), table.entries.end(), [&](const KvAllocationEntry& e) {
            return e.type == type && e.tag == wanted.tag && e.size >= wanted.size;
        });
    };
    for (const KvAllocationEntry& d : dataWanted)
        if (!covered(d, kLogicalDriveData))
            return true;
    for (const KvAllocationEntry& s : systemWanted)
        if (!covered(s, kLogicalDriveSystem))
            return true;
    return false;
}

int KvProgressSteps(const KvStepInputs& in) {
    // Two system drives, one data drive and one volume formatted as FAT32 at protocol 6 without
    // the header flag give 11 + 10 + 7 = 28.
    int steps = 2 * in.systemDrives + 4 + 3 * in.dataDrives;
    if (in.flags & 0x20)
        steps += 1;
    if (in.flags & OP_INIT_MEDIA)
        steps += 3;
    if (in.flags & OP_FORMAT_DATA) {
        steps += 10 * in.volumes;
        if (in.fileSystem == 2)
            steps += 7 * in.volumes;
        // Majors 4 and 5 add these steps regardless of the header flag.
        if (in.protocolMajor >= 4 && (in.protocolMajor < 6 || (in.headerFlags & kHeaderFlagSelfManagedStores)))
            steps += 3;
        if (in.flags & OP_HDS)
            steps += 2;
        if (in.flags & OP_COPY_DATA2)
            steps += 1;
    }
    return steps;
}

}  // namespace hvx::updater
