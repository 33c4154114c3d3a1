#include "updater/device/kv_sdisk.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace hvx::updater {

namespace {

constexpr int kInvalidGeometry = -33;
constexpr int kNoGeometry = -34;

constexpr std::uint32_t kMaxCylinders = 1024;
constexpr std::uint32_t kMaxHeads = 256;
constexpr std::uint32_t kMaxSectorsPerTrack = 63;

// FAT16 needs more than this many clusters, FAT32 more than the second.
constexpr std::uint64_t kFat16MinClusters = 4084;
constexpr std::uint64_t kFat32MinClusters = 0xFFF4;
// The most clusters a FAT32 volume can have (28-bit entries, the top values
// reserved).
constexpr std::uint64_t kFat32MaxClusters = 0x0FFFFFF5;

// CHS of every sector from here on is clamped to the largest address.
constexpr std::uint64_t kChsLimit = 16450561;

constexpr std::uint8_t kFat16Start[] = {0xF8, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t kFat32Start[] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};

// Boot code at the start of the MBR: clear interrupts, set up a stack below
// 0x7C00, then hand over to the next boot device (int 18h) and halt.
constexpr std::uint8_t kMbrBootCode[48] = {
    0xFA, 0x31, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB, 0xCD, 0x18, 0xF4, 0xEB, 0xFD,
};

void put16(KvSector512& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<std::uint8_t>(v);
    s[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(KvSector512& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void putText(KvSector512& s, std::size_t at, const char* text) { std::memcpy(&s[at], text, std::strlen(text)); }

void putSignature(KvSector512& s) {
    s[510] = 0x55;
    s[511] = 0xAA;
}

bool isPowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

bool KvIsFatLabel(std::string_view label) {
    if (label.size() > 11)
        return false;
    return std::all_of(label.begin(), label.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7F && !std::strchr("\"*+,./:;<=>?[\\]|", c);
    });
}

CKvSDisk::CKvSDisk(std::uint64_t totalSectors, std::uint32_t sectorSize, const char* label, std::size_t labelLength,
                   std::uint8_t fatPreference)
    : CKvBase("CKvDisk"), totalSectors_(totalSectors), sectorSize_(sectorSize) {
    labelLength_ = label ? std::min(labelLength, label_.size()) : 0;
    if (labelLength_)
        std::memcpy(label_.data(), label, labelLength_);

    int err = ChooseFatType(fatPreference);
    if (!err)
        err = FindGeometry();
    if (!err)
        err = ChooseClusterSize();
    if (!err)
        err = BuildMbr();
    if (err) {
        SetLastError(err);
        return;
    }
    BuildLabelEntry();
    BuildBootSector();
    BuildFsInfo();
}

int CKvSDisk::ChooseFatType(std::uint8_t fatPreference) {
    // The boot sector needs 512 bytes, and cluster and root sizes are whole
    // fractions of 32 KiB.
    if (sectorSize_ < 512 || !isPowerOfTwo(sectorSize_))
        return kInvalidGeometry;
    const unsigned __int128 bytes = static_cast<unsigned __int128>(totalSectors_) * sectorSize_;
    if (bytes > 0x80000000u) {
        fatType_ = kFat32;
    } else {
        fatType_ = kFat16;
        if (bytes > 0x0FFFFFFFu && (fatPreference == kFat16 || fatPreference == kFat32))
            fatType_ = fatPreference;
    }
    return 0;
}

int CKvSDisk::FindGeometry() {
    if (totalSectors_ >= kLargestGeometrySectors) {
        cylinders_ = kMaxCylinders;
        heads_ = 255;
        sectorsPerTrack_ = 63;
        usedSectors_ = totalSectors_;
    } else {
        int err = SearchGeometry(true);
        if (err == kNoGeometry)
            err = SearchGeometry(false);
        if (err)
            return kInvalidGeometry;
        usedSectors_ = std::uint64_t{cylinders_} * heads_ * sectorsPerTrack_;
    }
    // The partition starts after the hidden track and its size is a 32-bit
    // field of both the MBR and the boot sector.
    if (usedSectors_ <= sectorsPerTrack_ || usedSectors_ - sectorsPerTrack_ > std::numeric_limits<std::uint32_t>::max())
        return kInvalidGeometry;
    partitionSectors_ = static_cast<std::uint32_t>(usedSectors_ - sectorsPerTrack_);
    return 0;
}

// Walks cylinders, then heads, then sectors per track upwards. Only the first
// triple of a (cylinders, heads) row whose product reaches N matters: every
// later one has a larger product and a predecessor that is over N too. That
// triple is taken when it is exact; otherwise the triple before it in the
// walk is a candidate when it stays under N with the smallest remainder so
// far. Returns -34 when the pass found nothing, -33 when N is too small to
// search at all.
int CKvSDisk::SearchGeometry(bool evenSectorsOnly) {
    const std::uint64_t n = totalSectors_;
    auto admitted = [&](std::uint32_t s) { return !evenSectorsOnly || s % 2 == 0; };
    bool haveBest = false;
    std::uint64_t bestRemainder = 0;
    std::uint32_t bestC = 0, bestH = 0, bestS = 0;

    for (std::uint32_t c = 1; c <= kMaxCylinders; ++c) {
        for (std::uint32_t h = 1; h <= kMaxHeads; ++h) {
            const std::uint64_t row = std::uint64_t{c} * h;
            const std::uint64_t s0 = n == 0 ? 1 : (n + row - 1) / row;
            if (s0 > kMaxSectorsPerTrack)
                continue;
            const auto s = static_cast<std::uint32_t>(s0);
            if (row * s == n && admitted(s)) {
                cylinders_ = static_cast<std::uint16_t>(c);
                heads_ = static_cast<std::uint16_t>(h);
                sectorsPerTrack_ = static_cast<std::uint8_t>(s);
                return 0;
            }
            std::uint32_t pc = c, ph = h, ps = s - 1;
            if (s == 1) {
                ps = kMaxSectorsPerTrack;
                if (h > 1) {
                    ph = h - 1;
                } else if (c > 1) {
                    ph = kMaxHeads;
                    pc = c - 1;
                } else {
                    return kInvalidGeometry;  // (1, 1, 1) reaches N already
                }
            }
            const std::uint64_t product = std::uint64_t{pc} * ph * ps;
            if (product <= n && admitted(ps) && (!haveBest || n - product < bestRemainder)) {
                haveBest = true;
                bestRemainder = n - product;
                bestC = pc;
                bestH = ph;
                bestS = ps;
            }
        }
    }
    if (!haveBest)
        return kNoGeometry;
    cylinders_ = static_cast<std::uint16_t>(bestC);
    heads_ = static_cast<std::uint16_t>(bestH);
    sectorsPerTrack_ = static_cast<std::uint8_t>(bestS);
    return 0;
}

// FAT size for `g` sectors per cluster; 0 when the areas in front of the
// FAT leave no room. The estimate (E + F - 1) / F leaves out the FAT's two
// reserved entries, so for some sizes it is one sector short of clusters + 2
// entries; it then grows until every cluster has its entry.
std::uint32_t CKvSDisk::FatSizeFor(std::uint32_t g) const {
    const std::uint64_t d = partitionSectors_;
    const std::uint64_t used = RootSectors() + ReservedSectors();
    if (d <= used)
        return 0;
    const std::uint64_t e = d - used;
    const std::uint64_t f = fatType_ == kFat16 ? 256u * g + 2 : 128u * g + 1;
    std::uint64_t fat = (e + f - 1) / f;
    const std::uint64_t entriesPerSector = sectorSize_ / (fatType_ == kFat16 ? 2u : 4u);
    while (fat * entriesPerSector < ClustersAfter(used + std::uint64_t{kNumberOfFats} * fat, g) + 2)
        ++fat;
    return static_cast<std::uint32_t>(fat);
}

std::uint64_t CKvSDisk::RootSectors() const {
    return (std::uint64_t{RootEntries()} * 32 + sectorSize_ - 1) / sectorSize_;
}

std::uint64_t CKvSDisk::ClustersAfter(std::uint64_t front, std::uint32_t g) const {
    return partitionSectors_ > front ? (partitionSectors_ - front) / g : 0;
}

// Clusters of the data area with `g` sectors per cluster: what a reader
// counts to tell FAT16 from FAT12 and FAT32 from FAT16.
std::uint64_t CKvSDisk::DataClustersFor(std::uint32_t g) const {
    const std::uint64_t front = ReservedSectors() + RootSectors() + std::uint64_t{kNumberOfFats} * FatSizeFor(g);
    return ClustersAfter(front, g);
}

// Walks sectors per cluster from 32 KiB clusters down. The first size whose
// D / g passes the type's threshold is taken, and a FAT16 volume that would
// pass the FAT32 one becomes FAT32 (once). D / g counts the FATs and the
// root as data, so a size is also passed over while the real data area holds
// too few clusters for the type: readers decide the type by that count and
// would misread the FAT.
int CKvSDisk::ChooseClusterSize() {
    const std::uint64_t d = partitionSectors_;
    bool changedType = false;
    for (;;) {
        std::uint32_t found = 0;
        bool switchToFat32 = false;
        for (std::uint32_t g = 32768 / sectorSize_; g >= 1 && !found && !switchToFat32; g /= 2) {
            const std::uint64_t clusters = d / g;
            if (fatType_ == kFat16) {
                if (clusters <= kFat16MinClusters)
                    continue;
                if (clusters > kFat32MinClusters)
                    switchToFat32 = true;
                else if (DataClustersFor(g) > kFat16MinClusters)
                    found = g;
            } else if (clusters > kFat32MinClusters && DataClustersFor(g) > kFat32MinClusters) {
                found = g;
            }
        }
        if (found) {
            // From 32 KiB clusters down, the first size taken is the largest:
            // when it still gives more clusters than a FAT32 entry can number,
            // every other size does too. Larger clusters are not made: 32 KiB is
            // the most that FAT32 readers commonly accept.
            if (fatType_ == kFat32 && DataClustersFor(found) > kFat32MaxClusters)
                return kNoGeometry;
            sectorsPerCluster_ = found;
            break;
        }
        if (!switchToFat32 || changedType)
            return kNoGeometry;
        fatType_ = kFat32;
        changedType = true;
    }
    fatSize_ = FatSizeFor(sectorsPerCluster_);
    rootCount_ = fatType_ == kFat16 ? static_cast<std::uint32_t>(std::uint32_t{kFat16RootEntries} * 32 / sectorSize_)
                                    : sectorsPerCluster_;
    return 0;
}

// Checkers reject a label whose name ends in zero bytes, and one that differs
// from the boot sector's label field: the name is blank-padded like every
// directory name and the boot sector carries the same eleven bytes. A blank
// name is no label at all: the root stays empty and the boot sector says so.
void CKvSDisk::BuildLabelEntry() {
    std::fill_n(paddedLabel_.begin(), paddedLabel_.size(), ' ');
    std::copy_n(label_.begin(), labelLength_, paddedLabel_.begin());
    const bool blank = std::all_of(paddedLabel_.begin(), paddedLabel_.end(), [](std::uint8_t c) { return c == ' '; });
    if (blank) {
        std::memcpy(paddedLabel_.data(), "NO NAME    ", paddedLabel_.size());
        return;
    }
    std::copy(paddedLabel_.begin(), paddedLabel_.end(), labelEntry_.begin());
    labelEntry_[11] = 0x08;  // volume label attribute
}

void CKvSDisk::BuildBootSector() {
    KvSector512& b = boot_;
    const std::uint32_t d = partitionSectors_;
    const bool fat16 = fatType_ == kFat16;
    b[0] = 0xEB;
    b[1] = 0x3E;
    b[2] = 0x90;
    putText(b, 3, "MSWIN4.1");
    put16(b, 11, sectorSize_);
    b[13] = static_cast<std::uint8_t>(sectorsPerCluster_);
    put16(b, 14, ReservedSectors());
    b[16] = kNumberOfFats;
    put16(b, 17, RootEntries());
    put16(b, 19, fat16 && d <= 0xFFFF ? d : 0);
    b[21] = 0xF8;
    put16(b, 22, fat16 ? fatSize_ : 0);
    put16(b, 24, sectorsPerTrack_);
    put16(b, 26, heads_);
    put32(b, 28, sectorsPerTrack_);
    put32(b, 32, fat16 ? (d > 0xFFFF ? d : 0) : d);
    if (fat16) {
        b[36] = 0x80;
        b[38] = 0x29;
        std::copy(paddedLabel_.begin(), paddedLabel_.end(), b.begin() + 43);
        putText(b, 54, "FAT16   ");
    } else {
        put32(b, 36, fatSize_);
        put32(b, 44, 2);  // root directory cluster
        put16(b, 48, 1);  // FSInfo sector
        put16(b, 50, 6);  // backup boot sector
        b[64] = 0x80;
        b[66] = 0x29;
        std::copy(paddedLabel_.begin(), paddedLabel_.end(), b.begin() + 71);
        putText(b, 82, "FAT32   ");
    }
    putSignature(b);
}

void CKvSDisk::BuildFsInfo() {
    if (fatType_ != kFat32)
        return;
    putText(fsInfo_, 0, "RRaA");
    putText(fsInfo_, 484, "rrAa");
    put32(fsInfo_, 488, 0xFFFFFFFF);  // free count unknown
    put32(fsInfo_, 492, 0xFFFFFFFF);  // no hint for the next free cluster
    putSignature(fsInfo_);
    putSignature(spare_);
}

int CKvSDisk::ChsOf(std::uint64_t n, std::array<std::uint8_t, 3>& out) const {
    std::uint32_t c = 0, h = 0, s = 0;
    if (n >= kChsLimit) {
        c = 1022;
        h = 254;
        s = 63;
    } else {
        if (n == 0 || heads_ == 0 || sectorsPerTrack_ == 0)
            return kNoGeometry;
        const std::uint64_t index = n - 1;
        const std::uint64_t track = index / sectorsPerTrack_;
        if (track / heads_ >= cylinders_)
            return kNoGeometry;
        c = static_cast<std::uint32_t>(track / heads_);
        h = static_cast<std::uint32_t>(track % heads_);
        s = static_cast<std::uint32_t>(index % sectorsPerTrack_) + 1;
    }
    out[0] = static_cast<std::uint8_t>(h);
    out[1] = static_cast<std::uint8_t>((s & 0x3F) | ((c >> 2) & 0xC0));
    out[2] = static_cast<std::uint8_t>(c);
    return 0;
}

int CKvSDisk::BuildMbr() {
    std::array<std::uint8_t, 3> start{}, end{};
    const std::uint64_t startSector = sectorSize_ == 512 ? sectorsPerTrack_ + 1u : sectorsPerTrack_;
    if (int err = ChsOf(startSector, start); err)
        return err;
    if (int err = ChsOf(usedSectors_, end); err)
        return err;
    std::copy(std::begin(kMbrBootCode), std::end(kMbrBootCode), mbr_.begin());
    mbr_[446] = 0x80;
    std::copy(start.begin(), start.end(), mbr_.begin() + 447);
    mbr_[450] = fatType_ == kFat16 ? 0x06 : 0x0B;
    std::copy(end.begin(), end.end(), mbr_.begin() + 451);
    put32(mbr_, 454, sectorsPerTrack_);
    put32(mbr_, 458, partitionSectors_);
    putSignature(mbr_);
    return 0;
}

std::span<const std::uint8_t> CKvSDisk::FatStartEntries() const {
    if (fatType_ == kFat16)
        return kFat16Start;
    return kFat32Start;
}

std::vector<KvSectorRun> CKvSDisk::DiskRuns() const {
    std::vector<KvSectorRun> runs;
    runs.push_back({0, 1, mbr_, 53, 0});
    if (sectorsPerTrack_ > 1)
        runs.push_back({1, sectorsPerTrack_ - 1u, {}, 54, 0});
    return runs;
}

std::vector<KvSectorRun> CKvSDisk::VolumeRuns() const {
    std::vector<KvSectorRun> runs;
    std::uint64_t p = 1;
    auto add = [&](std::uint64_t count, std::span<const std::uint8_t> head, int code, int copy = 0) {
        if (count)
            runs.push_back({p, count, head, code, copy});
        p += count;
    };
    if (fatType_ == kFat32) {
        add(1, fsInfo_, 55);
        add(1, spare_, 55);
        add(3, {}, 54);
        add(1, boot_, 55);
        add(1, fsInfo_, 55);
        add(1, spare_, 55);
        add(ReservedSectors() - 9u, {}, 54);
    }
    for (int k = 1; k <= kNumberOfFats; ++k)
        add(fatSize_, FatStartEntries(), 56, k);
    add(rootCount_, labelEntry_, 67);
    return runs;
}

}  // namespace hvx::updater
