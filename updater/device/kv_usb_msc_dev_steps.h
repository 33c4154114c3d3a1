#pragma once
// The operation flags of one update and the arithmetic that does not need a
// device: the order of the wanted allocation table, whether the device's
// table must change, and how many progress steps a set of operations takes.

#include "updater/device/kv_ddi_api_media.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hvx::updater {

// Operation flags of an update (16 bits).
inline constexpr std::uint16_t OP_DOWNLOAD = 0x001;
inline constexpr std::uint16_t OP_FORMAT_DATA = 0x002;
inline constexpr std::uint16_t OP_ERASE_MEDIA = 0x004;
inline constexpr std::uint16_t OP_INIT_MEDIA = 0x008;
inline constexpr std::uint16_t OP_COPY_DATA2 = 0x010;
inline constexpr std::uint16_t OP_JANUS_INIT = 0x040;
inline constexpr std::uint16_t OP_DATASTORE_INIT = 0x080;
inline constexpr std::uint16_t OP_HDS = 0x100;

// Firmware header bit: the firmware keeps its Janus and HDS stores itself.
inline constexpr std::uint16_t kHeaderFlagSelfManagedStores = 0x100;

// One position of the wanted allocation table: which drive list and which
// drive of it.
struct KvDesiredSlot {
    enum List : std::uint8_t { kSystem, kData, kHidden };
    List list;
    std::size_t index;

    bool operator==(const KvDesiredSlot&) const = default;
};

// The order the device gets its drives in: the system drive tagged 0x50
// first, the data drives but the last, the hidden drives, the other system
// drives, and the last data drive at the end (with one data drive, that
// drive follows the first system drive).
std::vector<KvDesiredSlot> KvDesiredOrder(std::span<const std::uint8_t> systemTags, std::size_t dataDrives,
                                          std::size_t hiddenDrives);

// Whether `table` (as read from the device) must be replaced: it must hold
// exactly one data, system or hidden entry per configured drive, each data
// drive an entry of its tag at least its wanted size, each system drive an
// entry of its tag at least its image's size. Hidden drives are not sized.
// `dataWanted` and `systemWanted` carry tag and size.
bool KvAllocationChangeNeeded(const KvAllocationTable& table, std::span<const KvAllocationEntry> dataWanted,
                              std::span<const KvAllocationEntry> systemWanted, std::size_t hiddenDrives);

struct KvStepInputs {
    int systemDrives = 0;  // S
    int dataDrives = 0;    // D
    int volumes = 0;       // V
    std::uint16_t flags = 0;
    std::uint8_t fileSystem = 0;  // 2: FAT32
    std::uint8_t protocolMajor = 0;
    std::uint16_t headerFlags = 0;
};

// Progress steps of an update with `in.flags`.
int KvProgressSteps(const KvStepInputs& in);

}  // namespace hvx::updater
