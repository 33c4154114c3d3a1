#pragma once
// What the main dialog shows of the connected player (device, media and data
// area values as the texts the dialog puts in its fields, kept as snapshot
// texts for the details dump), read from the device without a window, and
// the lines of the details dump.

#include <cstdint>
#include <string>
#include <vector>

namespace hvx::updater {

class CKvUpdater;
class CKvResource;

struct KvDataArea {
    bool known = false;  // a letter and the system's sizes were found
    char letter = 0;
    std::string drive, fileSystem, sectorSize, sectorCount, total, free;
    std::uint64_t freeBytes = 0;
    std::uint64_t totalMegabytes = 0;
    std::uint32_t sectorSizeValue = 0;
    std::uint64_t sectorCountValue = 0;
};

struct KvDeviceDetails {
    bool msc = false;  // a hostlink or updater mass-storage device
    std::string chipId, romRevision, externalRam, virtualRam, serial, mode, protocol;
    std::uint16_t chipIdValue = 0xFFFF;
    // Media panel; the NAND rows only for NAND media, each when read.
    bool mediaTypeRead = false;
    std::string mediaType;
    std::string chipSelects, manufacturer, nandId, cellType, capacity, pageSize;
    KvDataArea dataArea;
};

// Reads the device and media panels' values of the device the updater has
// open; `advanced` adds what only the advanced layout shows.
void ReadDeviceDetails(CKvUpdater& updater, bool advanced, KvDeviceDetails& out);
// Reads the data area: `attempts` tries for the data drive's letter, 2000 ms
// apart; `countFormat` is "0x%X" at detection and "0x%x" after an update.
void ReadDataArea(CKvUpdater& updater, int attempts, const char* countFormat, KvDataArea& out);
// "FAT32" or "FAT" for a volume's first sector (a boot sector or a
// partition table); empty for anything else.
std::string FileSystemNameOf(const std::uint8_t* sector, std::size_t size);

// What the dump says beside the device's values.
struct KvDumpSettings {
    bool all = true;
    bool minimal = false;
    bool advanced = false;
    std::string version, baseSdk, vidPid, boundResources;
    std::string formatCaption;
    bool formatChecked = false;
    std::string fullEraseCaption;
    bool fullEraseChecked = false;
    bool languageEnabled = false;
    std::string languageName;
};

// The lines of the details dump, first "Dumping Updater/Device details.".
std::vector<std::string> DetailsDumpLines(CKvResource& resource, const KvDeviceDetails& details,
                                          const KvDumpSettings& settings);
std::vector<std::string> DataAreaDumpLines(CKvResource& resource, const KvDataArea& area);

}  // namespace hvx::updater
