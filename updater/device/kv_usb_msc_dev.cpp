// CKvUsbMscDev: the drive lists, the transport, open and identify, versions,
// resets and the plain device queries. The allocation table is in
// kv_usb_msc_dev_allocation.cpp, writing and formatting in
// kv_usb_msc_dev_download.cpp, locks and file work in
// kv_usb_msc_dev_volumes.cpp.

#include "updater/device/kv_usb_msc_dev.h"

#include "platform/updater_services.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_fw_component.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_ddi_api_all.h"

#include <new>

namespace hvx::updater {

namespace {

// Drives a player that shows up as USB mass storage. The constructor builds the data, system and
// hidden drive lists from the configuration's drive table and creates the transport; Open then
// finds the player, reads its allocation table, binds the drives and collects the versions. Nearly
// all device queries build a command object, pass it through Send and decode the answer from the
// same object. Open has to run before the table, the versions and the bound drives mean anything,
// and each further Open replaces them. After a successful reset command the transport's volume is
// abandoned, because the player drops off the bus.
constexpr int kNoMemory = -1;
constexpr int kNoSuchDrive = -4;
constexpr int kNotSupported = -5;
constexpr int kUnsupportedSystem = -27;
constexpr int kMediaNotInitialised = -43;
constexpr int kNoUpdaterEntry = -48;
constexpr int kLimitedDevice = -68;
constexpr std::uint8_t kUnbound = CKvDrive::kUnbound;

// Checked by CreateTransport before a transport is made; other classes end with -27.
bool SupportedOsClass(int osClass) {
    return osClass == 2 || osClass == 3 || osClass == 4 || osClass == 7 || osClass == 9;
}

// Indexes of the drive-table entries of `type` (system entries without the
// updater's), in table order.
std::vector<std::uint8_t> EntriesOfType(const CKvConfigInfo& config, std::int8_t type) {
    // An entry whose type or tag cannot be read is left out. With the entries system, data,
    // updater, hidden in that order, the system list is {0}, the data list {1} and the hidden list
    // {3}.
    std::vector<std::uint8_t> indexes;
    for (int i = 0; i < config.EntryCount(); ++i) {
        std::int8_t t = -1;
        std::uint8_t tag = 0;
        if (config.TypeOf(i, t) != 0 || t != type || config.TagOf(i, tag) != 0)
            continue;
        if (type == kDriveSystem && tag == kTagUpdater)
            continue;
        indexes.push_back(static_cast<std::uint8_t>(i));
    }
    return indexes;
}

// Position i in the array must match position i in indexes, which holds because the arrays are
// created with the sizes of these lists. The tag set here is what InitDrives and DriveWithTag
// search by.
template <typename Array>
void Label(Array& drives, const CKvConfigInfo& config, const std::vector<std::uint8_t>& indexes) {
    for (std::size_t i = 0; i < drives.GetCount(); ++i) {
        std::uint8_t tag = 0;
        config.TagOf(indexes[i], tag);
        drives.GetAt(i)->SetIndex(indexes[i]);
        drives.GetAt(i)->SetTag(tag);
    }
}

}  // namespace

// osClass_ is read from options_, not from the moved parameter. Members are initialised in the
// order of their declaration, so options_ has to stay declared before osClass_.
CKvUsbMscDev::CKvUsbMscDev(CKvUpdater* updater, KvMscOptions options)
    : CKvDevice(updater, "CKvUsbMscDev"),
      options_(std::move(options)),
      osClass_(options_.osClass ? *options_.osClass : platform::updater_services().os_class()) {
    BuildDriveLists();
    // Both steps run even if the first one fails, and the drive list's error takes precedence.
    // FindMscDevice reads the result through GetLastError.
    const int listError = GetLastError();
    const int transportError = CreateTransport();
    SetLastError(listError ? listError : transportError);
}

CKvUsbMscDev::~CKvUsbMscDev() = default;

void CKvUsbMscDev::BuildDriveLists() {
    // Without a configuration no lists are made and no error is set here; InitDrives fails later
    // because dataDrives_ is null.
    CKvConfigInfo* config = Config();
    if (!config)
        return;
    // Each list follows its entries of the drive table, in table order.
    const std::vector<std::uint8_t> data = EntriesOfType(*config, kDriveData);
    const std::vector<std::uint8_t> system = EntriesOfType(*config, kDriveSystem);
    const std::vector<std::uint8_t> hidden = EntriesOfType(*config, kDriveHiddenData);

    dataDrives_.reset(new (std::nothrow) CKvDataDrivePtrArray(data.size()));
    systemDrives_.reset(new (std::nothrow) CKvSystemDrivePtrArray(system.size()));
    hiddenDrives_.reset(new (std::nothrow) CKvHiddenDataDrivePtrArray(hidden.size()));
    // All three lists exist or none does. InitDrives depends on this, as it tests dataDrives_
    // alone.
    if (!dataDrives_ || !systemDrives_ || !hiddenDrives_ || dataDrives_->GetLastError() ||
        systemDrives_->GetLastError() || hiddenDrives_->GetLastError()) {
        dataDrives_.reset();
        systemDrives_.reset();
        hiddenDrives_.reset();
        SetLastError(kNoMemory);
        return;
    }
    Label(*dataDrives_, *config, data);
    Label(*systemDrives_, *config, system);
    Label(*hiddenDrives_, *config, hidden);
    const std::uint16_t language = Updater() ? Updater()->Language() : 0;
    for (std::size_t i = 0; i < systemDrives_->GetCount(); ++i)
        systemDrives_->GetAt(i)->SetLanguage(language);
    for (std::size_t i = 0; i < hiddenDrives_->GetCount(); ++i)
        hiddenDrives_->GetAt(i)->SetLanguage(language);
    // Set last, when the lists are known to be complete, because the loops elsewhere use these
    // counts and dereference the drives without a null check.
    dataCount_ = static_cast<int>(data.size());
    systemCount_ = static_cast<int>(system.size());
    hiddenCount_ = static_cast<int>(hidden.size());
    // One volume (drive letter) per data drive.
    volumeCount_ = dataCount_;
}

// Open calls this again when there is still no transport, so a failure in the constructor is not
// final.
int CKvUsbMscDev::CreateTransport() {
    if (!SupportedOsClass(osClass_))
        return kUnsupportedSystem;
    if (options_.makeTransport) {
        transport_ = options_.makeTransport(Updater());
    } else {
        auto nt = std::unique_ptr<CKvScsi_Nt>(new (std::nothrow) CKvScsi_Nt(Updater(), options_.drives));
        if (nt)
            nt->SetAcceptUninitializedMedia(options_.acceptUninitializedMedia);
        transport_ = std::move(nt);
    }
    return transport_ ? 0 : kNoMemory;
}

// The sign is tested before the cast, since a negative index would turn into a huge unsigned one.
// The two accessors below do the same.
CKvSystemDrive* CKvUsbMscDev::SystemDrive(int i) const {
    return systemDrives_ && i >= 0 ? systemDrives_->GetAt(static_cast<std::size_t>(i)) : nullptr;
}
CKvDataDrive* CKvUsbMscDev::DataDrive(int i) const {
    return dataDrives_ && i >= 0 ? dataDrives_->GetAt(static_cast<std::size_t>(i)) : nullptr;
}
CKvHiddenDataDrive* CKvUsbMscDev::HiddenDrive(int i) const {
    return hiddenDrives_ && i >= 0 ? hiddenDrives_->GetAt(static_cast<std::size_t>(i)) : nullptr;
}

// 0 without a transport, which the version checks below treat as too old: the resets and the NAND
// queries then end with -5.
std::uint8_t CKvUsbMscDev::GetProtocolMajor() const { return transport_ ? transport_->GetProtocolVersion() : 0; }
std::uint8_t CKvUsbMscDev::GetProtocolMinor() const { return transport_ ? transport_->GetProtocolMinor() : 0; }

// A command that could not be built is refused before anything reaches the device.
int CKvUsbMscDev::Send(CKvDdiApi& command) {
    if (int err = command.GetLastError())
        return err;
    if (!transport_)
        return kUnsupportedSystem;
    return transport_->SendCommand(command);
}

// A limited player and one with erased media both count as found, but only the second gives an
// error, -43. The drives are prepared and the image versions read even when no player answered, so
// a failed Open still leaves the upgrade versions filled in.
int CKvUsbMscDev::Open(int updaterMode) {
    // The same object may be opened twice in a row, first with 0 and then with 1, so locks and
    // table data from the earlier attempt have to go first.
    ReleaseDrives();
    mediaErased_ = false;
    table_ = KvAllocationTable{};
    if (!transport_) {
        if (int err = CreateTransport())
            return Fail(err);
    }

    int result = transport_->OpenByDriveLetter(0, updaterMode);
    limited_ = result == kLimitedDevice;
    const bool found = result == 0 || limited_;
    if (found) {
        driveLetter_ = transport_->GetDriveLetter();
        if (!limited_) {
            // The chip revision is required and its failure ends Open. The ROM revision is
            // optional: if it cannot be read, romRevision_ keeps its value.
            if (int err = GetChipMajorRevId(chipMajorRevision_))
                return Fail(err);
            std::uint16_t rom = 0;
            if (GetROMRevId(rom) == 0)
                romRevision_ = rom;
        }
        // Four entries or fewer are treated like an unreadable table. A count of 4 clears the
        // table and ends in -43, while a count of 5 is used.
        if (ReadAllocationTable() != 0 || table_.count <= 4) {
            table_ = KvAllocationTable{};
            mediaErased_ = true;
        }
        // A limited player counts as found; IsLimited() tells it apart.
        result = 0;
    }
    updaterMode_ = updaterMode;
    // The drives get the transport only for a fully supported player. An error here is returned in
    // place of the open result.
    if (int err = InitDrives(found && !limited_))
        return Fail(err);
    ReadVersions();
    if (result)
        return Fail(result);
    if (mediaErased_)
        return Fail(kMediaNotInitialised);
    // Removes what a tolerated failure, such as the ROM revision query, may have left behind.
    ClearLastError();
    return 0;
}

// Type and tag must both match and the first match wins. Null tells InitDrives that the player's
// table has no entry for that drive.
const KvAllocationEntry* CKvUsbMscDev::TableEntry(std::uint8_t type, std::uint8_t tag) const {
    for (const KvAllocationEntry& e : table_.entries)
        if (e.type == type && e.tag == tag)
            return &e;
    return nullptr;
}

// Every drive is initialised even after one has failed, and the first error is returned. Data
// drives come first, then system, then hidden ones, so a failing system drive hides the error of a
// later hidden drive.
int CKvUsbMscDev::InitDrives(bool bound) {
    if (!dataDrives_)
        return kNoMemory;
    CKvScsi* transport = bound ? transport_.get() : nullptr;
    int first = 0;
    CKvDrive* failed = nullptr;
    auto init = [&](CKvDrive* d, std::uint8_t type) {
        const int err = d->Init(transport, Updater(), TableEntry(type, d->GetTag()), romRevision_);
        if (err && !first) {
            first = err;
            failed = d;
        }
    };
    for (int i = 0; i < dataCount_; ++i)
        init(DataDrive(i), kLogicalDriveData);
    for (int i = 0; i < systemCount_; ++i)
        init(SystemDrive(i), kLogicalDriveSystem);
    for (int i = 0; i < hiddenCount_; ++i)
        init(HiddenDrive(i), kLogicalDriveHidden);
    // The error report names the drive-table file that failed (a later
    // drive's image may have left its own index there).
    if (failed && Updater())
        Updater()->Error().CaptureComponent(*failed, failed->GetIndex());
    return first;
}

// Fills two sets of versions: the current ones from the player and the upgrade ones from the
// firmware images. Everything starts blank, so a second Open shows nothing of the player before
// it, and a version that cannot be read stays blank.
void CKvUsbMscDev::ReadVersions() {
    currentVersions_ = std::make_unique<CKvVersionInfoPtrArray>(static_cast<std::size_t>(systemCount_));
    upgradeVersions_ = std::make_unique<CKvVersionInfoPtrArray>(static_cast<std::size_t>(systemCount_));
    currentProduct_.CopyFrom(CKvVersionInfo());
    upgradeProduct_.CopyFrom(CKvVersionInfo());
    // Asking the player needs a usable allocation table, a bound transport and a drive number.
    // Image versions need none of these and are read regardless.
    auto readable = [this](const CKvSystemDrive* d) {
        return !limited_ && !mediaErased_ && d->Transport() && d->CurrentEntry().driveNumber != kUnbound;
    };
    for (int i = 0; i < systemCount_; ++i) {
        CKvSystemDrive* d = SystemDrive(i);
        if (CKvVersionInfo* current = currentVersions_->GetAt(static_cast<std::size_t>(i)); current && readable(d))
            d->ReadComponentVersion(*current);
        if (CKvVersionInfo* upgrade = upgradeVersions_->GetAt(static_cast<std::size_t>(i)))
            d->GetImageComponentVersion(*upgrade);
    }
    if (systemCount_ == 0 || !Config())
        return;
    // The product version comes with the entry tagged 0, else the first image.
    std::uint8_t entry = kUnbound;
    if (Config()->FindEmptyTag(entry) != 0)
        Config()->FindFirstImage(entry);
    // The last system drive is the default when no listed drive has the wanted index. With table
    // indexes 0, 2 and 4, entry 2 picks the middle drive, while an entry that matches none keeps
    // the one with index 4.
    CKvSystemDrive* supplier = SystemDrive(systemCount_ - 1);
    for (int i = 0; i < systemCount_; ++i)
        if (SystemDrive(i)->GetIndex() == entry)
            supplier = SystemDrive(i);
    if (readable(supplier))
        supplier->ReadProductVersion(currentProduct_);
    supplier->GetImageProductVersion(upgradeProduct_);
}

// The caller owns the copy, so it stays valid when a later Open rebuilds the originals. Null means
// that memory ran out; if no versions were read yet, the copy is blank.
std::unique_ptr<CKvVersionInfoPtrArray> CKvUsbMscDev::GetSystemDriveVersions(bool upgrade) const {
    auto copy = std::unique_ptr<CKvVersionInfoPtrArray>(
        new (std::nothrow) CKvVersionInfoPtrArray(static_cast<std::size_t>(systemCount_)));
    if (!copy || copy->GetLastError())
        return nullptr;
    const CKvVersionInfoPtrArray* source = upgrade ? upgradeVersions_.get() : currentVersions_.get();
    for (std::size_t i = 0; source && i < copy->GetCount(); ++i)
        if (const CKvVersionInfo* v = source->GetAt(i))
            copy->GetAt(i)->CopyFrom(*v);
    return copy;
}

int CKvUsbMscDev::AbandonAfter(int result) {
    // The player leaves the bus after a reset; its handle is not closed the
    // usual way.
    if (result == 0 && transport_)
        transport_->AbandonVolume();
    return Result(result);
}

// Refused without sending anything when the protocol major is below 3. The updater's search uses
// this -5 to choose between erasing the boot manager and leaving a limited player alone.
int CKvUsbMscDev::ResetToRecovery() {
    if (GetProtocolMajor() < 3)
        return Fail(kNotSupported);
    CKvResetToRecovery command;
    return AbandonAfter(Send(command));
}

int CKvUsbMscDev::ResetToUpdater() {
    if (GetProtocolMajor() < 3)
        return Fail(kNotSupported);
    CKvResetToUpdater command(0);
    return AbandonAfter(Send(command));
}

// Has no protocol check, so it can also restart players that are too old for the two resets above.
int CKvUsbMscDev::ChipReset() {
    Log("Sending the ChipReset(0x31) command).");
    CKvChipReset command;
    return AbandonAfter(Send(command));
}

int CKvUsbMscDev::EraseBootManagerAndChipReset() {
    // The boot manager is taken to be the first system entry of the drive table that is not the
    // updater's, so the order of that table matters here.
    CKvSystemDrive* bootManager = SystemDrive(0);
    const int result = bootManager ? bootManager->Erase() : kNoSuchDrive;
    // The reset is sent only after a successful erase, and its own result is dropped: the caller
    // learns how the erase went.
    if (result == 0)
        ChipReset();
    // Abandons the volume even if the erase failed. After a successful reset this is the second
    // call, as AbandonAfter has already made one.
    if (transport_)
        transport_->AbandonVolume();
    return Result(result);
}

// Asks the player for its table again and does not use the copy from Open. An updater entry
// without a drive number counts as missing and gives -48.
int CKvUsbMscDev::GetUpdaterComponentVersion(CKvVersionInfo& version) {
    CKvGetLogicalTable table(kAllocationTableEntries);
    if (int err = Send(table))
        return Fail(err);
    const KvAllocationEntry* updater = nullptr;
    for (const KvAllocationEntry& e : table.Table().entries)
        if (e.tag == kTagUpdaterAlt) {
            updater = &e;
            break;
        }
    if (!updater || updater->driveNumber == kUnbound)
        return Fail(kNoUpdaterEntry);
    CKvGetLogicalDriveInfo info(updater->driveNumber, 7);
    if (int err = Send(info))
        return Fail(err);
    return Result(info.GetVersion(version));
}

// Works on the table from the last Open and compares the tag only, so the first entry with it wins
// whatever its type. 0 means no such entry, which is also the answer after media was found erased.
std::uint64_t CKvUsbMscDev::GetDriveSize(std::uint8_t tag) const {
    for (const KvAllocationEntry& e : table_.entries)
        if (e.tag == tag)
            return e.size;
    return 0;
}

// System drives are searched before hidden ones, so a system drive wins if both carry the tag.
// Data drives are not searched, and the updater's system entry is not in the lists at all.
CKvSystemDrive* CKvUsbMscDev::DriveWithTag(std::uint8_t tag) const {
    for (int i = 0; i < systemCount_; ++i)
        if (SystemDrive(i)->GetTag() == tag)
            return SystemDrive(i);
    for (int i = 0; i < hiddenCount_; ++i)
        if (HiddenDrive(i)->GetTag() == tag)
            return HiddenDrive(i);
    return nullptr;
}

// A tag that no listed drive carries gives -4 and leaves the array as it was.
int CKvUsbMscDev::ReadDrive(std::uint8_t tag, CKvByteArray& out) {
    CKvSystemDrive* drive = DriveWithTag(tag);
    return Result(drive ? drive->ReadAll(out) : kNoSuchDrive);
}

int CKvUsbMscDev::WriteDrive(std::uint8_t tag, const CKvByteArray& data) {
    CKvSystemDrive* drive = DriveWithTag(tag);
    return Result(drive ? drive->WriteAll(data) : kNoSuchDrive);
}

// Asks about the firmware image, not about the player: the first hidden drive with the settings
// tag decides, and it must have an image that loaded without error.
bool CKvUsbMscDev::HasSettingsDrive() const {
    for (int i = 0; i < hiddenCount_; ++i) {
        const CKvHiddenDataDrive* d = HiddenDrive(i);
        if (d->GetTag() == kTagSettings)
            return d->Image() && d->Image()->GetLastError() == 0;
    }
    return false;
}

// True for major 3 and from 5 upwards. Major 4 is left out, and so is 0, the value without a
// transport.
bool CKvUsbMscDev::NandDetailsSupported() const {
    const std::uint8_t major = GetProtocolMajor();
    return major == 3 || major >= 5;
}

int CKvUsbMscDev::GetMediaSize(std::uint64_t& out) {
    CKvGetLogicalMediaInfo info(1);
    if (int err = Send(info))
        return Fail(err);
    return Result(info.GetMediaSize(out));
}

int CKvUsbMscDev::GetMediaType(std::uint8_t& out) {
    CKvGetLogicalMediaInfo info(6);
    if (int err = Send(info))
        return Fail(err);
    return Result(info.GetMediaType(out));
}

// The caller picks the query type, which must be one that answers with a 32-bit value, because the
// reply is decoded as such.
int CKvUsbMscDev::GetMediaValue32(std::uint8_t type, std::uint32_t& out) {
    if (!NandDetailsSupported())
        return Fail(kNotSupported);
    CKvGetLogicalMediaInfo info(type);
    if (int err = Send(info))
        return Fail(err);
    return Result(info.GetValue32(out));
}

// The parameter is a reference to an array of exactly 8 bytes, so the compiler rejects a buffer of
// another size.
int CKvUsbMscDev::GetNandId(std::uint8_t (&out)[8]) {
    if (!NandDetailsSupported())
        return Fail(kNotSupported);
    CKvGetLogicalMediaInfo info(13);
    if (int err = Send(info))
        return Fail(err);
    return Result(info.GetRaw8(out));
}

int CKvUsbMscDev::GetChipSerialNumberLength(std::uint16_t& out) {
    if (!NandDetailsSupported())
        return Fail(kNotSupported);
    CKvGetChipSerialNumber command(0);
    if (int err = Send(command))
        return Fail(err);
    return Result(command.GetLength(out));
}

// Takes two commands: one for the length, one for the number itself. A length answer of 0x1000
// asks for 0x10, that is 16 bytes, and the low byte is ignored. The first error is returned as it
// is, because GetChipSerialNumberLength has already recorded it.
int CKvUsbMscDev::GetChipSerialNumber(CKvByteArray& out) {
    std::uint16_t size = 0;
    if (int err = GetChipSerialNumberLength(size))
        return err;
    // The device answers the size query with the byte count in the high byte.
    CKvGetChipSerialNumber command(1, size >> 8);
    if (int err = Send(command))
        return Fail(err);
    return Result(command.GetSerialNumber(out));
}

int CKvUsbMscDev::GetDeviceProperty(std::uint8_t type, std::uint32_t& out) {
    if (!NandDetailsSupported())
        return Fail(kNotSupported);
    CKvGetDeviceProperties command(type, "CKvGetDeviceInfo");
    if (int err = Send(command))
        return Fail(err);
    return Result(command.GetValue(out));
}

int CKvUsbMscDev::GetChipMajorRevId(std::uint16_t& out) {
    CKvGetChipMajorRevId command;
    if (int err = Send(command))
        return Fail(err);
    return Result(command.GetChipMajorRevId(out));
}

int CKvUsbMscDev::GetROMRevId(std::uint16_t& out) {
    CKvGetROMRevId command;
    if (int err = Send(command))
        return Fail(err);
    return Result(command.GetROMRevId(out));
}

// Only majors 4 and 5 are asked. For the others the answer is false with result 0, so a caller
// cannot tell an unsupported query from a negative status.
int CKvUsbMscDev::GetJanusStatus(bool& out) {
    out = false;
    const std::uint8_t major = GetProtocolMajor();
    if (major != 4 && major != 5)
        return 0;
    CKvGetJanusStatus command;
    if (int err = Send(command))
        return Fail(err);
    return Result(command.GetStatus(out));
}

// Sends no command of its own: the counts come from the drive table and not from the player, so
// the updater's system entry is not counted. Without a configuration the file system and header
// flags keep the defaults of KvStepInputs.
int CKvUsbMscDev::GetProgressSteps(std::uint16_t flags) const {
    KvStepInputs in;
    in.systemDrives = systemCount_;
    in.dataDrives = dataCount_;
    in.volumes = volumeCount_;
    in.flags = flags;
    in.protocolMajor = GetProtocolMajor();
    if (const CKvConfigInfo* config = Config()) {
        in.fileSystem = config->FileSystem();
        in.headerFlags = config->FirmwareHeaderFlags();
    }
    return KvProgressSteps(in);
}

}  // namespace hvx::updater
