/*
 * Fills the updater's settings from numbered resources. Load copies the procedure switches into
 * fields and builds the drive table; texts, ids and version parts are fetched through the attached
 * resource at each call, so they give -28 until Load has run. The table holds the configured
 * drives plus a generated updater entry at index EntryCount(), and the counting, lookup and search
 * methods work on it. ReadText and read_number leave their target alone when a resource is
 * missing, so a default must be set first.
 */
#include "updater/app/kv_config_info.h"

#include "updater/app/kv_resource_module.h"

#include <cstring>
#include <new>

namespace hvx::updater {

namespace {

constexpr int kNoResource = -28;

// Copies a little-endian number of `width` bytes out of a resource that is
// at least that long; a shorter one keeps the default.
template <typename T>
void read_number(CKvBaseToResource* resource, int id, std::size_t width, T& field) {
    auto bytes = resource->GetResource(id, width);
    if (!bytes || bytes->size() < width)
        return;
    // The bytes are joined lowest first: 34 12 with width 2 gives 0x1234. The sum has 32 bits, so
    // width must not exceed 4.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>((*bytes)[i]) << (8 * i);
    field = static_cast<T>(value);
}

constexpr std::size_t kMaxLanguages = 256;

}  // namespace

int CKvConfigInfo::Load(CKvBaseToResource* resource) {
    // Kept but not owned: the getters read through this pointer after Load returns, so the
    // resource object must outlive their use.
    resource_ = resource;
    read_number(resource, 186, 4, recoverMtpAndLimited_);
    read_number(resource, 187, 4, forceRecovery_);
    read_number(resource, 195, 4, showDatabaseNotice_);
    read_number(resource, 188, 4, filesFirst_);
    read_number(resource, 189, 4, stopAfterDownload_);
    read_number(resource, 198, 4, stopBeforeHds_);
    read_number(resource, 196, 4, splashAboutBox_);
    read_number(resource, 201, 2, splashBitmapId_);
    read_number(resource, 190, 4, dialogLayout_);
    read_number(resource, 191, 4, minimalFormat_);
    read_number(resource, 192, 4, minimalErase_);
    // Only the first byte counts, so a one-byte value is accepted here, which read_number with
    // width 2 would refuse.
    if (auto bytes = resource->GetResource(193, 2); bytes && !bytes->empty())
        fileSystem_ = (*bytes)[0];
    read_number(resource, 300, 2, entryCount_);

    table_.clear();
    problems_.clear();
    try {
        // One slot more than the configured drives, for the updater entry. EntryCount() keeps only
        // the low byte, so a stored 0x0103 gives 3 drives and 4 slots.
        table_.resize(static_cast<std::size_t>(EntryCount()) + 1);
    } catch (const std::bad_alloc&) {
        table_.clear();
        return Fail(-1);
    }
    int dataDrives = 0;
    for (int i = 0; i < EntryCount(); ++i) {
        // A drive without a resource keeps a default entry, with type 0 and tag 0, so the entries
        // after it keep their index.
        auto bytes = resource->GetResource(301 + i, 1048);
        if (!bytes)
            continue;
        table_[i] = ParseDriveEntry(DecodeUtf16Text(*bytes), &problems_);
        if (table_[i].type == kDriveData)
            ++dataDrives;
        if (table_[i].tag == kTagSecondDataFolder && !table_[i].file.empty())
            SetSecondDriveFolder(table_[i].file);
    }
    // Two or more loaded data drives select recover2DD.sb and set the two-drive flag; one or none
    // selects updater.sb. Both texts give type 1 and tag 0xFF.
    if (dataDrives > 1) {
        table_[EntryCount()] = ParseDriveEntry("recover2DD.sb,Updater,1,0xFF,0");
        twoDataDrives_ = 1;
    } else {
        table_[EntryCount()] = ParseDriveEntry("updater.sb,Updater,1,0xFF,0");
    }
    // Flags set before Load are lost here, so SetFirmwareHeaderFlags has to come after it.
    firmwareHeaderFlags_ = 0;
    return 0;
}

int CKvConfigInfo::ReadText(int id, std::size_t limit, std::string& out) const {
    if (!resource_)
        return kNoResource;
    // A missing text still gives 0 and leaves `out` unchanged. The limit is in bytes: 18 allows
    // nine UTF-16 units.
    if (auto bytes = resource_->GetResource(id, limit))
        out = DecodeUtf16Text(*bytes);
    return 0;
}

int CKvConfigInfo::ReadU16(int id, std::uint16_t& out) const {
    if (!resource_)
        return kNoResource;
    read_number(resource_, id, 2, out);
    return 0;
}

bool CKvConfigInfo::IsSdk3() const {
    std::string sdk;
    return BaseSdk(sdk) == 0 && sdk.find("SDK3.") != std::string::npos;
}
bool CKvConfigInfo::IsSdk5() const {
    std::string sdk;
    return BaseSdk(sdk) == 0 && sdk.find("SDK5.") != std::string::npos;
}
int CKvConfigInfo::BaseSdk(std::string& out) const { return ReadText(197, 64, out); }
int CKvConfigInfo::Title(std::string& out, std::size_t limit) const { return ReadText(177, limit, out); }
int CKvConfigInfo::ProductText(std::string& out) const { return ReadText(175, 130, out); }
int CKvConfigInfo::LegalNoticeText(std::string& out) const { return ReadText(178, 256, out); }
int CKvConfigInfo::DeviceVendorText(std::string& out) const { return ReadText(180, 18, out); }
int CKvConfigInfo::DeviceProductText(std::string& out) const { return ReadText(181, 34, out); }
int CKvConfigInfo::MtpManufacturer(std::string& out) const { return ReadText(182, 256, out); }
int CKvConfigInfo::MtpVendorId(std::uint16_t& out) const { return ReadU16(184, out); }
int CKvConfigInfo::MtpProductId(std::uint16_t& out) const { return ReadU16(185, out); }
int CKvConfigInfo::MtpAltProductId(std::uint16_t& out) const { return ReadU16(203, out); }
int CKvConfigInfo::VolumeLabel(std::string& out) const { return ReadText(194, 32, out); }

int CKvConfigInfo::AutostartDefault(int& out) const {
    if (!resource_)
        return kNoResource;
    read_number(resource_, 199, 4, out);
    return 0;
}
int CKvConfigInfo::AutoquitDefault(int& out) const {
    if (!resource_)
        return kNoResource;
    read_number(resource_, 200, 4, out);
    return 0;
}
int CKvConfigInfo::BoundResourceCount(std::uint32_t& out) const {
    if (!resource_)
        return kNoResource;
    read_number(resource_, 151, 4, out);
    return 0;
}

int CKvConfigInfo::LanguageList(std::vector<std::uint16_t>& out) const {
    if (!resource_)
        return kNoResource;
    out.clear();
    std::uint32_t count = 0;
    read_number(resource_, 152, 4, count);
    if (count == 0)
        return 0;
    // The value is often wider than the count needs (4 bytes for one id):
    // read it up to the largest list and take as many ids as counted and present.
    auto bytes = resource_->GetResource(150, 2 * kMaxLanguages);
    if (!bytes)
        return 0;
    // Stops at the count or at the last whole pair: bytes 09 04 00 00 with a count of 1 give just
    // 0x0409.
    for (std::size_t i = 0; i + 1 < bytes->size() && out.size() < count; i += 2)
        out.push_back(static_cast<std::uint16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
    return 0;
}

int CKvConfigInfo::VersionParts(int (&parts)[4]) const {
    if (!resource_)
        return kNoResource;
    for (int i = 0; i < 4; ++i) {
        // Starts from zero for each part, so a missing part reads as 0 instead of keeping the
        // caller's value.
        std::uint16_t value = 0;
        read_number(resource_, 250 + i, 2, value);
        parts[i] = value;
    }
    return 0;
}

const DriveEntry* CKvConfigInfo::Entry(int index) const {
    // Index EntryCount() is valid, being the updater entry. The size test covers an empty table,
    // before Load or after a failed allocation, when index 0 would pass the first two tests.
    if (index < 0 || index > EntryCount() || static_cast<std::size_t>(index) >= table_.size())
        return nullptr;
    return &table_[index];
}

int CKvConfigInfo::CountSystemDrives(int& out) const {
    out = 0;
    // The range stops before the generated updater entry, and the tag test also leaves out a
    // configured entry tagged 0xFF; one tagged 0xFE is counted.
    for (int i = 0; i < EntryCount() && i < static_cast<int>(table_.size()); ++i)
        if (table_[i].type == kDriveSystem && table_[i].tag != kTagUpdater)
            ++out;
    return 0;
}
int CKvConfigInfo::CountDataDrives(int& out) const {
    out = 0;
    for (int i = 0; i < EntryCount() && i < static_cast<int>(table_.size()); ++i)
        if (table_[i].type == kDriveData)
            ++out;
    return 0;
}
int CKvConfigInfo::CountHiddenDrives(int& out) const {
    out = 0;
    for (int i = 0; i < EntryCount() && i < static_cast<int>(table_.size()); ++i)
        if (table_[i].type == kDriveHiddenData)
            ++out;
    return 0;
}

int CKvConfigInfo::TypeOf(int index, std::int8_t& out) const {
    const DriveEntry* e = Entry(index);
    if (!e)
        return -9;
    out = e->type;
    return 0;
}
int CKvConfigInfo::TagOf(int index, std::uint8_t& out) const {
    const DriveEntry* e = Entry(index);
    if (!e)
        return -9;
    out = e->tag;
    return 0;
}
int CKvConfigInfo::FileNameOf(int index, std::string& out) const {
    const DriveEntry* e = Entry(index);
    if (!e)
        return -9;
    if (e->type != kDriveSystem && e->type != kDriveHiddenData)
        return -4;
    out = e->file;
    return 0;
}
int CKvConfigInfo::DescriptionOf(int index, std::string& out) const {
    const DriveEntry* e = Entry(index);
    if (!e)
        return -9;
    if (e->type != kDriveSystem && e->type != kDriveHiddenData)
        return -4;
    out = e->description;
    return 0;
}
int CKvConfigInfo::SizeOf(int index, std::uint64_t& out) const {
    const DriveEntry* e = Entry(index);
    if (!e)
        return -9;
    // Widened before multiplying: 4194304 KB is 4294967296 bytes, which would wrap to 0 in 32
    // bits.
    out = static_cast<std::uint64_t>(e->sizeKB) * 1024;
    return 0;
}

int CKvConfigInfo::FindUpdaterEntry(std::uint8_t& out) const {
    // A configured entry tagged 0xFF or 0xFE precedes the generated one and wins. After a
    // successful Load the generated entry ensures a match; on an empty table the result is still 0
    // and `out` is unchanged.
    for (int i = 0; i <= EntryCount() && i < static_cast<int>(table_.size()); ++i)
        if (table_[i].tag == kTagUpdater || table_[i].tag == kTagUpdaterAlt) {
            out = static_cast<std::uint8_t>(i);
            return 0;
        }
    return 0;
}
int CKvConfigInfo::FindEmptyTag(std::uint8_t& out) const {
    // Tag 0 belongs to a slot whose resource was missing or whose tag field was empty, zero or
    // unusable.
    std::uint8_t index = FindTag(0);
    if (index == 0xFF)
        return -4;
    out = index;
    return 0;
}
int CKvConfigInfo::FindFirstImage(std::uint8_t& out) const {
    std::uint8_t index = FindTag(kTagFirstImage);
    if (index == 0xFF)
        return -4;
    out = index;
    return 0;
}
// The lowest index wins and the updater entry is searched too; the two callers above turn 0xFF
// into -4.
std::uint8_t CKvConfigInfo::FindTag(std::uint8_t tag) const {
    for (int i = 0; i <= EntryCount() && i < static_cast<int>(table_.size()); ++i)
        if (table_[i].tag == tag)
            return static_cast<std::uint8_t>(i);
    return 0xFF;
}

std::string CKvConfigInfo::DumpDriveTable() const { return DumpDriveEntries(table_, EntryCount()); }

}  // namespace hvx::updater
