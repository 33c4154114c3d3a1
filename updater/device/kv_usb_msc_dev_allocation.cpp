// CKvUsbMscDev: the media allocation table: reading and logging it, the
// wanted table and its comparison with the device's, erasing the media and
// allocating it anew, and handing the new entries to the drive objects.

#include "updater/device/kv_usb_msc_dev.h"

#include "updater/app/kv_fw_component.h"
#include "updater/device/kv_ddi_api_all.h"
#include "updater/device/kv_drive_text.h"

namespace hvx::updater {

namespace {

// The hexadecimal part shows only the low 32 bits, the decimal part the whole size: 4 GiB is
// logged as "size: 0x0(4294967296)".
std::string SizeText(std::uint64_t size) {
    return DriveLogLine("size: 0x%x(%lld)", static_cast<unsigned>(size & 0xFFFFFFFFu),
                        static_cast<long long>(size));
}

}  // namespace

// The command is built with room for a fixed number of entries, and the device's answer replaces
// table_, which TakeTableEntries and IsAllocationChangeNeeded then work from. Call it again after
// each allocation, since the old drive numbers need not hold any more.
int CKvUsbMscDev::ReadAllocationTable() {
    Log("   Getting the Allocation Table.");
    CKvGetLogicalTable command(kAllocationTableEntries);
    int err = Send(command);
    if (!err)
        err = command.GetTable(table_);
    if (err) {
        // The table is emptied on failure so that a later lookup finds nothing, not entries from
        // an earlier read or a half-parsed answer.
        table_ = KvAllocationTable{};
        Log(DriveLogLine("    FAILED 0x%x(%d)", static_cast<unsigned>(err), err));
        return Fail(err);
    }
    std::string line = DriveLogLine("    Number of drives: %d", table_.count);
    for (std::size_t i = 0; i < table_.entries.size(); ++i) {
        const KvAllocationEntry& e = table_.entries[i];
        line += DriveLogLine("\n    entry[%d] drvNo: %d, tag: 0x%02x, type: %d, ", static_cast<int>(i),
                             e.driveNumber, e.tag, e.type) +
                SizeText(e.size);
    }
    Log(line);
    return 0;
}

// KvDesiredOrder decides the order from the system tags and the two drive counts. Each slot it
// returns names one of the three lists and an index in it, and the matching drive supplies the
// entry.
KvAllocationTable CKvUsbMscDev::DesiredAllocation() const {
    std::vector<std::uint8_t> systemTags;
    for (int i = 0; i < systemCount_; ++i)
        systemTags.push_back(SystemDrive(i)->GetTag());
    KvAllocationTable table;
    for (const KvDesiredSlot& slot : KvDesiredOrder(systemTags, static_cast<std::size_t>(dataCount_),
                                                    static_cast<std::size_t>(hiddenCount_))) {
        const int i = static_cast<int>(slot.index);
        const CKvDrive* drive = slot.list == KvDesiredSlot::kSystem ? static_cast<const CKvDrive*>(SystemDrive(i))
                                : slot.list == KvDesiredSlot::kData ? static_cast<const CKvDrive*>(DataDrive(i))
                                                                    : HiddenDrive(i);
        KvAllocationEntry entry;
        drive->GetDesiredEntry(&entry);
        table.entries.push_back(entry);
    }
    table.count = static_cast<std::uint16_t>(table.entries.size());
    return table;
}

int CKvUsbMscDev::IsAllocationChangeNeeded(int& needed) {
    // Set before the first read, so when both reads fail the caller still holds 1 and an unread
    // table never passes for a suitable one.
    needed = 1;
    // One medium error is no reason to re-allocate (and format) the whole
    // media: the table is read again, and a second failure is the answer.
    if (ReadAllocationTable() != 0)
        if (int err = ReadAllocationTable())
            return err;
    std::vector<KvAllocationEntry> data;
    for (int i = 0; i < dataCount_; ++i) {
        KvAllocationEntry wanted;
        DataDrive(i)->GetDesiredEntry(&wanted);
        data.push_back(wanted);
    }
    // System entries are built here from tag and image size alone, not from GetDesiredEntry. The
    // size comes from the loaded image, so LoadImages has to run first.
    std::vector<KvAllocationEntry> system;
    for (int i = 0; i < systemCount_; ++i) {
        const CKvSystemDrive* drive = SystemDrive(i);
        KvAllocationEntry wanted;
        wanted.tag = drive->GetTag();
        // The drive must hold the loaded image; a missing image counts as
        // one that does not fit.
        wanted.size = drive->Image() && drive->Image()->GetLastError() == 0 ? drive->Image()->Size()
                                                                            : UINT64_MAX;
        system.push_back(wanted);
    }
    // Hidden drives take part only by their number; their tags and sizes are not handed to the
    // comparison.
    needed = KvAllocationChangeNeeded(table_, data, system, static_cast<std::size_t>(hiddenCount_)) ? 1 : 0;
    return 0;
}

int CKvUsbMscDev::EraseLogicalMedia(std::uint8_t flag) {
    CKvEraseLogicalMedia command(flag);
    if (int err = Send(command))
        return Fail(err);
    // Set only once the device has accepted the erase. FormatVolume later passes this flag on to
    // the formatter.
    mediaErased_ = true;
    return 0;
}

// A failing image does not stop the others from loading, and the first error is the one returned:
// results 0, -5 and -9 give -5.
int CKvUsbMscDev::LoadImages() {
    int first = 0;
    for (int i = 0; i < systemCount_; ++i)
        if (int err = SystemDrive(i)->LoadImage(); err && !first)
            first = err;
    return Result(first);
}

// Sends the wanted table but does not read back what the device made of it. The drive objects
// learn their new numbers only through ReadAllocationTable followed by TakeTableEntries, as
// DownloadSystemDrives does it.
int CKvUsbMscDev::AllocateLogicalMedia() {
    SetOperation(5, 4);
    const KvAllocationTable wanted = DesiredAllocation();
    KeepAlive();
    std::string line = DriveLogLine("  Number of drives: %d", wanted.count);
    for (std::size_t i = 0; i < wanted.entries.size(); ++i) {
        const KvAllocationEntry& e = wanted.entries[i];
        line += DriveLogLine("\n  entry[%d] tag: 0x%02x, type: %d, ", static_cast<int>(i), e.tag, e.type) +
                SizeText(e.size);
    }
    Log(line);
    CKvAllocateLogicalMedia command(wanted);
    const int result = Send(command);
    KeepAlive();
    return Result(result);
}

// Drives are matched to table_ by type and tag, so the table must have been read since the last
// allocation. A drive without a matching entry keeps the entries it had. The wanted entry is
// replaced along with the current one, so DesiredAllocation afterwards describes what the device
// holds.
void CKvUsbMscDev::TakeTableEntries() {
    auto take = [this](CKvDrive* drive, std::uint8_t type) {
        if (const KvAllocationEntry* e = TableEntry(type, drive->GetTag())) {
            // Both copies are made before either changes the tag they match on.
            const KvAllocationEntry entry = *e;
            drive->SetDesiredEntry(&entry);
            drive->SetCurrentEntry(&entry);
        }
    };
    for (int i = 0; i < dataCount_; ++i)
        take(DataDrive(i), kLogicalDriveData);
    for (int i = 0; i < hiddenCount_; ++i)
        take(HiddenDrive(i), kLogicalDriveHidden);
    for (int i = 0; i < systemCount_; ++i)
        take(SystemDrive(i), kLogicalDriveSystem);
}

}  // namespace hvx::updater
