/*
 * Collects what the player and the system tell about the connected device into plain structs, then
 * turns these into the lines of the dump. ReadDeviceDetails asks the device itself; ReadDataArea
 * waits for a drive letter and joins the drive's sector values with the system's sizes. Device
 * calls return 0 on success, and a failed one leaves its text empty. ReadDeviceDetails clears the
 * whole struct, data area included, so it has to run before ReadDataArea when both fill the same
 * KvDeviceDetails.
 */
#include "updater/app/ui/kv_device_details.h"

#include "platform/clock.h"
#include "platform/drive_view.h"
#include "platform/platform.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/ui/kv_dialog_rules.h"
#include "updater/device/kv_byte_array.h"
#include "updater/device/kv_updater_search.h"
#include "updater/device/kv_usb_msc_dev.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace hvx::updater {

namespace {

// Results longer than 127 characters are cut. The arguments must fit the format as with printf.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Type 0 is NAND, the one type with further rows. Each value is stored as soon as it is read, so a
// failure halfway keeps the rows before it.
void ReadMedia(CKvUsbMscDev& msc, KvDeviceDetails& out) {
    std::uint8_t type = 0;
    out.mediaTypeRead = msc.GetMediaType(type) == 0;
    if (!out.mediaTypeRead)
        return;
    out.mediaType = MediaTypeText(type);
    if (type != 0)
        return;
    // Asked in turn; the first failure ends the NAND rows.
    std::uint32_t value = 0;
    if (msc.GetMediaValue32(11, value) != 0)
        return;
    out.chipSelects = Format("%d", static_cast<int>(value));
    if (msc.GetMediaValue32(12, value) != 0)
        return;
    out.manufacturer = NandMakerText(static_cast<std::uint8_t>(value));
    std::uint8_t id[8] = {};
    if (msc.GetNandId(id) != 0)
        return;
    // The id's first byte becomes the top byte of the high word, which is where NandIdText and
    // CellTypeText look for it.
    const std::uint32_t high = BigEndian32(id), low = BigEndian32(id + 4);
    out.nandId = NandIdText(high, low);
    out.cellType = CellTypeText(high);
    std::uint64_t bytes = 0;
    if (msc.GetMediaSize(bytes) != 0)
        return;
    // Whole megabytes: 2147483648 bytes give "2048(MB)".
    out.capacity = Format("%d(MB)", static_cast<int>(bytes >> 20));
    if (msc.GetMediaValue32(14, value) != 0)
        return;
    out.pageSize = Format("%d", static_cast<int>(value));
}

// A drive view set in the search options goes before the platform's own; Sleep below picks its
// clock the same way.
platform::DriveView& DrivesOf(CKvUpdater& updater) {
    platform::DriveView* view = updater.SearchDevices().mscOptions.drives;
    return view ? *view : platform::current().drives();
}

void Sleep(CKvUpdater& updater, int milliseconds) {
    platform::Clock* clock = updater.SearchDevices().clock;
    (clock ? *clock : platform::clock()).sleep(std::chrono::milliseconds(milliseconds));
}

}  // namespace

void ReadDeviceDetails(CKvUpdater& updater, bool advanced, KvDeviceDetails& out) {
    out = KvDeviceDetails{};
    // Set before the return below, so mode and msc are filled even without a mass-storage device
    // or when the updater is limited.
    out.mode = DeviceModeText(updater.Mode());
    out.msc = updater.IsMsc();
    CKvUsbMscDev* msc = updater.MscDevice();
    if (!msc || updater.IsLimited())
        return;
    std::uint16_t value = 0;
    // On failure chipIdValue stays 0xFFFF, which NeedsDatabaseNotice would not count as below
    // 0x6300.
    if (msc->GetChipMajorRevId(value) == 0) {
        out.chipIdValue = value;
        out.chipId = Format("%04X", value);
    }
    if (msc->GetROMRevId(value) == 0)
        out.romRevision = Format("0x%X", value);
    out.protocol = Format("%d.%d", msc->GetProtocolMajor(), msc->GetProtocolMinor());
    if (!advanced)
        return;
    std::uint32_t ram = 0;
    // A size of 0 is taken as no such memory and leaves the row empty.
    if (msc->GetDeviceProperty(0, ram) == 0 && ram != 0)
        out.externalRam = Format("%d(MB)", static_cast<int>(ram));
    if (msc->GetDeviceProperty(1, ram) == 0 && ram != 0)
        out.virtualRam = Format("%d(MB)", static_cast<int>(ram));
    std::uint16_t size = 0;
    CKvByteArray serial;
    // The length in bytes is the high byte of the value: 0x1000 means 16 bytes, or 32 hex digits.
    // It is capped by what was really returned, so a short reply is not read past its end.
    if (msc->GetChipSerialNumberLength(size) == 0 && (size >> 8) != 0 && msc->GetChipSerialNumber(serial) == 0) {
        const std::size_t length = std::min<std::size_t>(size >> 8, serial.GetSize());
        for (std::size_t i = 0; i < length; ++i)
            out.serial += Format("%02X", serial.GetData()[i]);
    }
    ReadMedia(*msc, out);
}

// The size check also covers the fixed offsets used below. The file system names are tried before
// the partition type, since in a boot sector the byte at 0x1C2 is not a type. "FAT1" matches both
// FAT12 and FAT16.
std::string FileSystemNameOf(const std::uint8_t* sector, std::size_t size) {
    if (size < 512 || sector[510] != 0x55 || sector[511] != 0xAA)
        return {};
    if (std::memcmp(sector + 0x52, "FAT32", 5) == 0)
        return "FAT32";
    if (std::memcmp(sector + 0x36, "FAT1", 4) == 0)
        return "FAT";
    // A partition table: the first entry's type.
    switch (sector[0x1C2]) {
    case 0x0B: case 0x0C: return "FAT32";
    case 0x01: case 0x04: case 0x06: case 0x0E: return "FAT";
    default: return {};
    }
}

// Blocks the caller while it waits for the letter. When the sizes cannot be had, known stays
// false, though the letter, the sector values and the file system may already be set.
void ReadDataArea(CKvUpdater& updater, int attempts, const char* countFormat, KvDataArea& out) {
    out = KvDataArea{};
    CKvUsbMscDev* msc = updater.MscDevice();
    if (!msc || !updater.IsMsc() || updater.Cancelled())
        return;
    char letter = 0;
    // The first try comes at once and the waits lie between tries: three attempts sleep 4000 ms at
    // most, and 0 attempts leave the area empty.
    for (int i = 0; i < attempts && letter == 0; ++i) {
        if (i > 0)
            Sleep(updater, 2000);
        if (updater.GetDataDriveLetter(letter) != 0)
            letter = 0;
    }
    if (letter == 0)
        return;
    out.letter = letter;
    if (CKvDataDrive* drive = msc->DataDrive(0)) {
        std::uint64_t count = 0;
        std::uint32_t size = 0;
        if (drive->ReadSectorCount(count) == 0)
            out.sectorCountValue = count;
        if (drive->ReadSectorSize(size) == 0)
            out.sectorSizeValue = size;
    }
    // FileSystemNameOf needs 512 bytes, so an unread sector size (0) skips the read.
    if (CKvScsi* transport = msc->Transport(); transport && out.sectorSizeValue >= 512) {
        CKvByteArray first;
        if (first.SetSize(out.sectorSizeValue) == 0 &&
            transport->ReadSectors(first, 1, 0, out.sectorSizeValue) == 0)
            out.fileSystem = FileSystemNameOf(first.GetData(), first.GetSize());
    }
    const std::optional<std::filesystem::path> root = DrivesOf(updater).root_folder(letter);
    // With the error code, space() reports a failure instead of throwing. Its sizes mean nothing
    // then, so ec is checked before they are used.
    std::error_code ec;
    const std::filesystem::space_info space =
        root ? std::filesystem::space(*root, ec) : std::filesystem::space_info{0, 0, 0};
    if (!root || ec || space.capacity == 0)
        return;
    out.known = true;
    out.freeBytes = space.available;
    out.totalMegabytes = space.capacity >> 20;
    out.drive = Format("%c:", letter);
    out.sectorSize = Format("%d", static_cast<int>(out.sectorSizeValue));
    // countFormat must hold exactly one unsigned conversion. The text shows the low 32 bits;
    // sectorCountValue keeps the full count.
    out.sectorCount = Format(countFormat, static_cast<unsigned>(out.sectorCountValue));
    // Shifted before the conversion, so the text has no fraction: 8000000000 bytes give
    // "7629(MB)".
    out.total = Format("%g(MB)", static_cast<double>(space.capacity >> 20));
    out.free = Format("%g(MB)", static_cast<double>(space.available >> 20));
}

std::vector<std::string> DataAreaDumpLines(CKvResource& resource, const KvDataArea& area) {
    auto label = [&](int id) {
        std::string text;
        resource.LoadString(id, text, true);
        return text;
    };
    return {
        " " + area.drive + "  " + area.total,
        " " + label(1152) + "  " + area.free,
        " " + label(1149) + "  " + area.fileSystem,
        " " + label(1151) + "  " + area.sectorSize,
        " " + label(1150) + "  " + area.sectorCount,
    };
}

// The data area's lines come in any case; the rest depends on s.all, and the full erase and
// language lines on s.advanced as well. Values that were not read appear as a label with nothing
// behind it.
std::vector<std::string> DetailsDumpLines(CKvResource& resource, const KvDeviceDetails& d,
                                          const KvDumpSettings& s) {
    auto label = [&](int id) {
        std::string text;
        resource.LoadString(id, text, true);
        return text;
    };
    std::vector<std::string> lines{"Dumping Updater/Device details."};
    if (s.all) {
        lines.push_back(" " + label(1130) + s.version);
        lines.push_back(" " + label(1133) + " " + s.baseSdk);
        lines.push_back(" USB VID_PID:  " + s.vidPid);
        lines.push_back(" " + label(1135) + s.boundResources);
        lines.push_back(" " + label(1137) + d.chipId);
        lines.push_back(" " + label(1138) + d.romRevision);
        lines.push_back(" " + label(1139) + d.externalRam);
        lines.push_back(" " + label(1140) + d.virtualRam);
        // The order here is the order in the dump. The pointers refer to strings in d, which
        // outlives the array.
        const std::pair<std::string, const std::string*> tail[] = {
            {label(1147), &d.serial},       {label(1141), &d.mode},     {label(1143), &d.mediaType},
            {label(1160), &d.chipSelects},  {label(1158), &d.manufacturer}, {label(1159), &d.cellType},
            {"NAND ID:", &d.nandId},        {label(1146), &d.capacity}, {label(1145), &d.pageSize},
        };
        for (const auto& [name, value] : tail)
            lines.push_back(" " + name + "  " + *value);
        lines.push_back(s.formatCaption + (s.formatChecked ? ": Yes" : ": No"));
        if (s.advanced) {
            lines.push_back(s.fullEraseCaption + (s.fullEraseChecked ? ": Yes" : ": No"));
            if (s.languageEnabled)
                lines.push_back(label(1154) + ": " + s.languageName);
        }
    }
    for (std::string& line : DataAreaDumpLines(resource, d.dataArea))
        lines.push_back(std::move(line));
    return lines;
}

}  // namespace hvx::updater
