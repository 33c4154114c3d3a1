/*
 * Reads and changes a FAT12, FAT16 or FAT32 volume on a device reached through read_ and write_.
 * Open has to succeed first: it checks the boot sector, works out the layout and loads the FAT
 * into fat_, where Next and SetNext look up and change links. Folder operations load a folder into
 * a Directory, parse or edit it in memory and store it back. Link changes stay in memory until
 * Flush, which the writing calls run before they store the folder. Chain walks clusters with
 * visited_ as shared scratch space, and problem_ keeps the reason for the last damage found.
 */
#include "updater/device/kv_fat_volume.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace hvx::updater {

namespace {

constexpr int kNoMemory = -1;
// Covers more than a full volume or folder: names that cannot be stored, contents over 4 GB and
// read-only files in the way give it too.
constexpr int kNoRoom = -13;
constexpr int kNotFat = -39;
constexpr int kDamaged = kErrUnreadableFile;
// The most bytes a folder may hold: 65,536 entries.
constexpr std::size_t kMostFolderBytes = 65536 * 32;

constexpr std::uint8_t kAttrReadOnly = 0x01;
constexpr std::uint8_t kAttrVolume = 0x08;
constexpr std::uint8_t kAttrFolder = 0x10;
constexpr std::uint8_t kAttrArchive = 0x20;
// Contains the volume bit 0x08, so Parse compares the whole byte with this value before it tests
// kAttrVolume. In the other order long-name entries would be skipped as volume labels.
constexpr std::uint8_t kAttrLongName = 0x0F;
constexpr std::uint8_t kDeleted = 0xE5;
constexpr std::size_t kEntry = 32;
constexpr std::size_t kLongNameChars = 13;
// Where the 13 characters of a long-name entry sit.
constexpr std::size_t kLongNameOffsets[kLongNameChars] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

// Little-endian, for up to 4 bytes: the bytes 00 02 read as 0x0200 = 512. Working bytewise, it
// needs no alignment, which matters for the odd offsets in boot sectors and folder entries.
std::uint32_t le(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

void putLe(std::uint8_t* p, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool IsShortNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    // strchr also finds the list's terminating zero, hence the separate test for '\0'. Lower-case
    // letters fail here, and that is what gives a name such as readme.txt a long name.
    return (std::isupper(u) || std::isdigit(u) || std::strchr("!#$%&'()-@^_`{}~", c)) && c != '\0';
}

// The 11 bytes of a NAME.EXT form.
void PackShort(const std::string& shortName, std::uint8_t* out) {
    std::memset(out, ' ', 11);
    // Splitting these at the dot would leave an empty base and so a blank name.
    if (shortName == "." || shortName == "..") {  // a folder's own entries
        std::memcpy(out, shortName.data(), shortName.size());
        return;
    }
    // The dot itself is not stored. README~1.TXT becomes the 11 bytes README~1TXT, and A.TXT
    // becomes A, seven spaces and TXT.
    const std::size_t dot = shortName.find('.');
    const std::string base = shortName.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : shortName.substr(dot + 1);
    std::memcpy(out, base.data(), std::min<std::size_t>(base.size(), 8));
    std::memcpy(out + 8, ext.data(), std::min<std::size_t>(ext.size(), 3));
}

// The upper half of code page 850, the OEM code page short names beyond
// ASCII are read in (as mtools and Western European DOS and Windows write
// them).
constexpr char16_t kCodePage850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

std::string Utf8From(const std::u16string& text);

// A short name part as UTF-8, lowered when its flag says so.
std::string ShortPart(const std::uint8_t* raw, std::size_t size, bool lower) {
    std::u16string text;
    for (std::size_t i = 0; i < size; ++i) {
        char16_t c = raw[i] < 0x80 ? raw[i] : kCodePage850[raw[i] - 0x80];
        // A raw 0xE5 in first place would mark the entry as deleted, so such a name is stored with
        // 0x05 instead.
        if (i == 0 && raw[i] == 0x05)
            c = kCodePage850[0xE5 - 0x80];  // 0x05 stands for a first byte 0xE5
        // Lowering adds 0x20 both for A to Z and for the accented capitals U+00C0 to U+00DE.
        // U+00D7 lies between them but is the multiplication sign, which has no lower case.
        if (lower && ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)))
            c = static_cast<char16_t>(c + 0x20);
        text += c;
    }
    // Trailing spaces are the padding of the fixed-width field; spaces inside the name stay.
    while (!text.empty() && text.back() == u' ')
        text.pop_back();
    return Utf8From(text);
}

std::string UnpackShort(const std::uint8_t* e) {
    // Names a system keeps in lower case (flags in byte 12).
    const std::string base = ShortPart(e, 8, (e[12] & 0x08) != 0);
    // Base and extension have a flag each: README.TXT with only 0x10 set reads as README.txt.
    const std::string ext = ShortPart(e + 8, 3, (e[12] & 0x10) != 0);
    return ext.empty() ? base : base + "." + ext;
}

// UTF-16 from a long name to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8From(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is joined, and ++i consumes the second half. D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        // The first byte tells the length and each later byte carries six bits: U+00E9 becomes C3
        // A9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// UTF-8 to UTF-16; false for bytes that are not UTF-8.
bool Utf16From(const std::string& text, std::u16string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The number of following bytes comes from the first byte's leading bits; -1 marks a byte
        // that cannot start a character.
        const int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        // Also refuses a sequence cut off by the end of the text, so the loop below stays in
        // range.
        if (more < 0 || i + static_cast<std::size_t>(more) >= text.size())
            return false;
        // Masks off the length bits. E2 82 AC starts with 0x02, grows to 0x82 and ends as 0x20AC.
        std::uint32_t c = more == 0 ? b : b & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80)
                return false;
            c = c << 6 | (n & 0x3F);
        }
        // The least code point for each length. C0 80 would decode to 0, which is below 0x80, so
        // it is refused.
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            return false;  // overlong, past Unicode, or a surrogate
        // The reverse of the joining in Utf8From: U+1F600 splits into D83D and DE00.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// Rotates the sum right by one bit and adds the next byte, dropping the carry. The result ties
// long-name entries to their short entry: Parse ignores a long name whose sum does not match.
std::uint8_t ShortChecksum(const std::uint8_t* name11) {
    std::uint8_t sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + name11[i]);
    return sum;
}

void PutStamp(std::uint8_t* e, std::time_t stamp) {
    std::tm t{};
    // UTC, so the stored stamp does not depend on the time zone of the machine.
    gmtime_r(&stamp, &t);
    // The year has seven bits counted from 1980, so years outside 1980 to 2107 would spill over or
    // go negative.
    const int year = std::clamp(t.tm_year + 1900, 1980, 2107);
    const std::uint32_t date = static_cast<std::uint32_t>((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
    // Seconds are kept in steps of two: 13:45:30 packs as 13 << 11 | 45 << 5 | 15 = 0x6DAF.
    const std::uint32_t time = static_cast<std::uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    putLe(e + 14, time, 2);  // created
    putLe(e + 16, date, 2);
    putLe(e + 18, date, 2);  // last access
    putLe(e + 22, time, 2);  // modified
    putLe(e + 24, date, 2);
}

}  // namespace

std::string KvFatShortName(const std::string& name, const std::vector<std::string>& taken, bool& needsLongName) {
    const std::size_t dot = name.rfind('.');
    // A dot in first place starts no extension: .profile is all base, and its dot then forces a
    // long name.
    const bool hasExt = dot != std::string::npos && dot > 0;
    const std::string base = hasExt ? name.substr(0, dot) : name;
    const std::string ext = hasExt ? name.substr(dot + 1) : "";
    auto fits = [](const std::string& part, std::size_t most) {
        return !part.empty() && part.size() <= most && std::all_of(part.begin(), part.end(), IsShortNameChar);
    };
    // Only the taken name is raised to upper case here, since candidates are built in upper case
    // already.
    auto isTaken = [&](const std::string& candidate) {
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) {
            return std::equal(t.begin(), t.end(), candidate.begin(), candidate.end(),
                              [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
        });
    };
    // README.TXT passes and is its own short name. Readme.txt fails on its lower-case letters and
    // gets a numbered one.
    needsLongName = !(fits(base, 8) && (ext.empty() || fits(ext, 3)));
    if (!needsLongName)
        return ext.empty() ? base : base + "." + ext;

    auto clean = [](const std::string& part, std::size_t most) {
        std::string out;
        for (char c : part) {
            const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // One '_' for a character beyond ASCII, not one per byte.
            if (c == ' ' || c == '.' || (static_cast<unsigned char>(c) & 0xC0) == 0x80)
                continue;
            out += IsShortNameChar(u) ? u : '_';
            if (out.size() == most)
                break;
        }
        return out;
    };
    // Six characters leave room for "~1" in the eight. "My résumé" drops the space, turns é into
    // '_' and stops at MYR_SU.
    std::string stem = clean(base, 6);
    if (stem.empty())
        stem = "FILE";
    const std::string shortExt = clean(ext, 3);
    for (int n = 1; n < 1000000; ++n) {
        // The stem gives way as the number grows: LONGNA~1 to LONGNA~9, then LONGN~10. The base
        // thus never passes eight characters.
        const std::string tail = "~" + std::to_string(n);
        const std::string candidate =
            stem.substr(0, std::min(stem.size(), 8 - tail.size())) + tail + (shortExt.empty() ? "" : "." + shortExt);
        if (!isTaken(candidate))
            return candidate;
    }
    // An empty name says that every number is taken; AddEntry turns it into kNoRoom.
    return {};
}

int KvFatVolume::Damaged(const std::string& why) {
    problem_ = why;
    return kDamaged;
}

int KvFatVolume::DriveSpan(std::uint64_t first, std::uint32_t count, std::vector<std::uint8_t>& span,
                           std::uint64_t& from, std::size_t& at) const {
    // The volume's sectors lie across the drive's: the drive's that hold them.
    const std::uint64_t start = first * sectorSize_;
    // With 512-byte volume sectors on 2048-byte drive sectors, volume sectors 5 and 6 span bytes
    // 2560 to 3584. That gives from = 1, to = 2 and at = 512, so one drive sector is enough.
    const std::uint64_t end = start + std::uint64_t{count} * sectorSize_;
    from = start / deviceSectorSize_;
    const std::uint64_t to = (end + deviceSectorSize_ - 1) / deviceSectorSize_;
    at = static_cast<std::size_t>(start - from * deviceSectorSize_);
    try {
        span.assign((to - from) * deviceSectorSize_, 0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    return 0;
}

int KvFatVolume::ReadSectors(std::uint64_t first, std::uint32_t count, std::uint8_t* bytes) {
    if (sectorSize_ == deviceSectorSize_)
        return read_(first, count, bytes);
    std::vector<std::uint8_t> span;
    std::uint64_t from = 0;
    std::size_t at = 0;
    if (int err = DriveSpan(first, count, span, from, at))
        return err;
    if (int err = read_(from, static_cast<std::uint32_t>(span.size() / deviceSectorSize_), span.data()))
        return err;
    std::memcpy(bytes, span.data() + at, std::size_t{count} * sectorSize_);
    return 0;
}

int KvFatVolume::WriteSectors(std::uint64_t first, std::uint32_t count, const std::uint8_t* bytes) {
    if (sectorSize_ == deviceSectorSize_)
        return write_(first, count, const_cast<std::uint8_t*>(bytes));
    std::vector<std::uint8_t> span;
    std::uint64_t from = 0;
    std::size_t at = 0;
    if (int err = DriveSpan(first, count, span, from, at))
        return err;
    const auto sectors = static_cast<std::uint32_t>(span.size() / deviceSectorSize_);
    // A write that does not fill the span exactly becomes read, change and write. In the case of
    // 512 on 2048 bytes, writing volume sector 5 reads drive sector 1, replaces its bytes 512 to
    // 1023 and writes it back whole.
    const std::size_t size = std::size_t{count} * sectorSize_;
    // The drive's sectors that hold other volume sectors too keep those.
    if (at != 0 || size != span.size())
        if (int err = read_(from, sectors, span.data()))
            return err;
    std::memcpy(span.data() + at, bytes, size);
    return write_(from, sectors, span.data());
}

int KvFatVolume::Open(std::uint32_t deviceSectorSize, std::uint64_t deviceSectors) {
    // At least 512 bytes are needed because the boot sector fields and the mark at 510 and 511 are
    // read from one device sector.
    if (deviceSectorSize < 512 || (deviceSectorSize & (deviceSectorSize - 1)) != 0)
        return kNotFat;
    std::vector<std::uint8_t> first(deviceSectorSize);
    if (int err = read_(0, 1, first.data()))
        return err;
    const std::uint8_t* b = first.data();
    const std::uint32_t sectorSize = le(b + 11, 2);
    if (b[510] != 0x55 || b[511] != 0xAA || sectorSize < 512 || sectorSize > 32768 ||
        (sectorSize & (sectorSize - 1)) != 0)
        return kNotFat;
    deviceSectorSize_ = deviceSectorSize;
    sectorSize_ = sectorSize;
    sectorsPerCluster_ = b[13];
    const std::uint32_t reserved = le(b + 14, 2);
    fatCount_ = b[16];
    const std::uint32_t rootEntries = le(b + 17, 2);
    // The older 16-bit field wins when it is not zero, else the 32-bit one counts. The FAT size
    // below follows the same rule.
    const std::uint32_t total = le(b + 19, 2) ? le(b + 19, 2) : le(b + 32, 4);
    fatSectors_ = le(b + 22, 2) ? le(b + 22, 2) : le(b + 36, 4);
    if (sectorsPerCluster_ == 0 || (sectorsPerCluster_ & (sectorsPerCluster_ - 1)) != 0 || reserved == 0 ||
        fatCount_ == 0 || fatSectors_ == 0)
        return kNotFat;
    fatStart_ = reserved;
    // Worked out in 64 bits, since the FAT count times a 32-bit FAT size may not fit in 32.
    const std::uint64_t rootStart = reserved + std::uint64_t{fatCount_} * fatSectors_;
    // The fixed root folder rounded up to sectors: 512 entries of 32 bytes take 32 sectors of 512
    // bytes. On FAT32 the entry count is 0 and so is this.
    rootSectors_ = (rootEntries * 32 + sectorSize - 1) / sectorSize;
    const std::uint64_t dataStart = rootStart + rootSectors_;
    // Besides keeping the volume within the device, this makes the narrowing below lossless: both
    // starts are smaller than the 32-bit total.
    if (total <= dataStart || std::uint64_t{total} * sectorSize > deviceSectors * deviceSectorSize)
        return kNotFat;
    rootStart_ = static_cast<std::uint32_t>(rootStart);
    dataStart_ = static_cast<std::uint32_t>(dataStart);
    clusters_ = (total - dataStart_) / sectorsPerCluster_;
    // The FAT type follows from the cluster count alone.
    fatBits_ = clusters_ < 4085 ? 12 : clusters_ < 65525 ? 16 : 32;
    // The type derived from the cluster count must agree with the boot sector's shape, where only
    // FAT32 has neither a 16-bit FAT size nor fixed root entries. The upper limit keeps cluster
    // numbers below FAT32's reserved values.
    if (clusters_ == 0 || IsFat32() != (le(b + 22, 2) == 0 && rootEntries == 0) || clusters_ > 0x0FFFFFF5)
        return kNotFat;
    // Zero on FAT12 and FAT16, which Load takes as the sign for the fixed root region.
    rootCluster_ = IsFat32() ? le(b + 44, 4) : 0;
    fsInfoSector_ = IsFat32() ? static_cast<std::uint16_t>(le(b + 48, 2)) : 0;
    // The FSInfo sector lives among the reserved sectors; one said to be
    // elsewhere is never written.
    if (fsInfoSector_ >= reserved)
        fsInfoSector_ = 0;
    // Bytes for all entries, the two reserved ones included, plus one for FAT12's half bytes.
    // FAT16 and FAT32 need no such byte, so the check below allows one more than the FAT holds, or
    // an exactly full FAT would be refused.
    const std::uint64_t needed = (std::uint64_t{clusters_} + 2) * static_cast<std::uint64_t>(fatBits_) / 8 + 1;
    if (needed > std::uint64_t{fatSectors_} * sectorSize + 1)
        return kNotFat;
    if (IsFat32() && (rootCluster_ < 2 || rootCluster_ >= clusters_ + 2))
        return kNotFat;

    // Only the part of the FAT that numbers clusters is kept.
    const std::uint32_t used =
        std::min<std::uint32_t>(static_cast<std::uint32_t>((needed + sectorSize - 1) / sectorSize), fatSectors_);
    try {
        // One byte more than the sectors: a FAT12 entry may end past them.
        fat_.assign(std::size_t{used} * sectorSize + 1, 0);
        // One flag for each loaded FAT sector. visited_ is indexed by cluster number, so it also
        // has places for the unused numbers 0 and 1.
        dirtyFat_.assign(used, false);
        visited_.assign(std::size_t{clusters_} + 2, false);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    // Loads the first FAT copy, at most 128 sectors per read. Flush later writes changed sectors
    // to all copies.
    for (std::uint32_t s = 0; s < used;) {
        const std::uint32_t n = std::min<std::uint32_t>(used - s, 128);
        if (int err = ReadSectors(fatStart_ + s, n, fat_.data() + std::size_t{s} * sectorSize))
            return err;
        s += n;
    }
    return 0;
}

std::size_t KvFatVolume::FatOffset(std::uint32_t cluster) const {
    // A FAT12 entry takes one and a half bytes: cluster 4 starts at byte 6 and cluster 5 at byte
    // 7, sharing that byte.
    return fatBits_ == 12 ? std::size_t{cluster} + cluster / 2 : std::size_t{cluster} * (fatBits_ / 8);
}

std::uint32_t KvFatVolume::Next(std::uint32_t cluster) const {
    const std::size_t at = FatOffset(cluster);
    // The top four bits of a FAT32 entry are reserved and not part of the cluster number.
    if (fatBits_ == 32)
        return le(&fat_[at], 4) & 0x0FFFFFFF;
    const std::uint32_t v = le(&fat_[at], 2);
    if (fatBits_ == 16)
        return v;
    // Of the bytes 34 12 56, an even cluster at the first reads 0x1234 & 0xFFF = 0x234, and the
    // odd one after it reads 0x5612 >> 4 = 0x561.
    return cluster & 1 ? v >> 4 : v & 0xFFF;
}

void KvFatVolume::SetNext(std::uint32_t cluster, std::uint32_t next) {
    const std::size_t at = FatOffset(cluster);
    if (fatBits_ == 32) {
        // Puts the reserved top four bits back as they were.
        putLe(&fat_[at], (le(&fat_[at], 4) & 0xF0000000) | (next & 0x0FFFFFFF), 4);
    } else if (fatBits_ == 16) {
        putLe(&fat_[at], next, 2);
    } else {
        // Two bytes hold this entry and half a byte of its neighbour, which must survive: the low
        // four bits for an odd cluster, the high four for an even one.
        const std::uint32_t v = le(&fat_[at], 2);
        putLe(&fat_[at], cluster & 1 ? (v & 0x000F) | (next & 0xFFF) << 4 : (v & 0xF000) | (next & 0xFFF), 2);
    }
    dirtyFat_[at / sectorSize_] = true;
    // The sector of the entry's last byte. With 512-byte sectors, cluster 341 starts at 341 + 170
    // = 511 and ends at 512, so sectors 0 and 1 are both marked. The bound is there for the spare
    // byte after the loaded FAT.
    const std::size_t last = (at + (fatBits_ == 32 ? 3 : 1)) / sectorSize_;
    if (last < dirtyFat_.size())
        dirtyFat_[last] = true;  // a FAT12 entry across two sectors
}

std::uint64_t KvFatVolume::ClusterSector(std::uint32_t cluster) const {
    // Data clusters are numbered from 2, so the argument must be at least 2. With the data at
    // sector 100 and 8 sectors per cluster, cluster 5 starts at 100 + 3 * 8 = 124.
    return dataStart_ + std::uint64_t{cluster - 2} * sectorsPerCluster_;
}

// Collects a chain in one of two ways. With `exactly` it takes `most` clusters and does not judge
// what follows them; otherwise it runs to the end mark and `most` is the limit. A first cluster of
// 0 without `exactly` is an empty chain, not damage. On failure `out` is empty and problem_ holds
// the reason.
int KvFatVolume::Chain(std::uint32_t first, std::size_t most, bool exactly, std::vector<std::uint32_t>& out) {
    out.clear();
    int result = 0;
    for (std::uint32_t c = first; !(exactly && out.size() == most);) {
        if (c == 0 || IsEnd(c)) {
            if (exactly)
                result = Damaged("its chain of clusters ends after " + std::to_string(out.size()) + " of " +
                                 std::to_string(most));
            break;
        }
        // Must come before the lookup in visited_, which has no place for a number past the
        // volume.
        if (c < 2 || c >= clusters_ + 2) {
            result = Damaged("its chain of clusters leaves the volume (cluster " + std::to_string(c) + ")");
            break;
        }
        if (visited_[c]) {
            result = Damaged("its chain of clusters runs in a loop (cluster " + std::to_string(c) + ")");
            break;
        }
        if (out.size() == most) {
            result = Damaged("its chain of clusters is longer than " + std::to_string(most) + " clusters");
            break;
        }
        visited_[c] = true;
        out.push_back(c);
        c = Next(c);
        // Zero is accepted only as the starting value. A link to 0 from inside a chain means that
        // the FAT calls the next cluster free.
        if (c == 0 && !(exactly && out.size() == most)) {
            result = Damaged("its chain of clusters runs into a free cluster");
            break;
        }
    }
    // Each way out of the loop is a break, so the marks set in this walk are taken back even on
    // failure. A return inside the loop would leave marks that the next walk reports as a loop.
    for (std::uint32_t c : out)
        visited_[c] = false;
    if (result != 0)
        out.clear();
    return result;
}

int KvFatVolume::Allocate(std::size_t count, std::uint32_t& first) {
    first = 0;
    // Free clusters are collected before the first link is changed, so a volume without enough
    // room keeps its FAT untouched.
    std::vector<std::uint32_t> found;
    for (std::uint32_t c = 2; c < clusters_ + 2 && found.size() < count; ++c)
        if (Next(c) == 0)
            found.push_back(c);
    if (found.size() < count)
        return kNoRoom;
    // Links the clusters in ascending order: free clusters 5, 9 and 10 become 5 to 9, 9 to 10 and
    // 10 to the end mark. A count of 0 links nothing and gives first = 0.
    for (std::size_t i = 0; i < found.size(); ++i)
        SetNext(found[i], i + 1 < found.size() ? found[i + 1] : EndOfChain());
    first = found.empty() ? 0 : found.front();
    return 0;
}

void KvFatVolume::FreeChain(std::uint32_t first) {
    std::vector<std::uint32_t> chain;
    // The limit is the whole volume, as no sound chain can be longer.
    if (first == 0 || Chain(first, clusters_, false, chain) != 0)
        return;  // a broken chain is left as it is rather than freeing what it points to
    for (std::uint32_t c : chain)
        SetNext(c, 0);
}

int KvFatVolume::Load(Folder folder, Directory& dir) {
    dir = Directory{};
    dir.folder = folder;
    const std::uint32_t first = folder == kRoot ? rootCluster_ : folder;
    // dir.clusters stays empty in this case, and Store and FindRoom recognise the fixed root by
    // that.
    if (first == 0) {  // the FAT12 or FAT16 root region
        dir.bytes.assign(std::size_t{rootSectors_} * sectorSize_, 0);
        const int err = ReadSectors(rootStart_, rootSectors_, dir.bytes.data());
        ClearPastEnd(dir);
        return err;
    }
    // With 4096-byte clusters this allows 512 of them. A cluster can be as large as 128 * 32768
    // bytes, more than the folder limit, so at least one is allowed.
    const std::size_t most = std::max<std::size_t>(1, kMostFolderBytes / ClusterBytes());
    if (Chain(first, most, false, dir.clusters) != 0)
        return Damaged((folder == kRoot ? "the root folder: " : "a folder: ") + problem_);
    dir.bytes.assign(dir.clusters.size() * ClusterBytes(), 0);
    for (std::size_t i = 0; i < dir.clusters.size(); ++i)
        if (int err = ReadSectors(ClusterSector(dir.clusters[i]), sectorsPerCluster_, &dir.bytes[i * ClusterBytes()]))
            return err;
    ClearPastEnd(dir);
    return 0;
}

void KvFatVolume::ClearPastEnd(Directory& dir) {
    // Entries after the end mark are no entries; a new entry written at the
    // mark must not bring whatever bytes lie past it to life.
    for (std::size_t at = 0; at + kEntry <= dir.bytes.size(); at += kEntry)
        if (dir.bytes[at] == 0) {
            std::fill(dir.bytes.begin() + static_cast<std::ptrdiff_t>(at), dir.bytes.end(), 0);
            return;
        }
}

// Rewrites the whole folder. If FindRoom has made it longer, the FAT has to be flushed first, as
// WriteFile and MakeFolder do.
int KvFatVolume::Store(const Directory& dir) {
    if (dir.clusters.empty())
        return WriteSectors(rootStart_, rootSectors_, dir.bytes.data());
    return WriteClusters(dir.clusters, dir.bytes.data(), dir.bytes.size());
}

int KvFatVolume::WriteClusters(const std::vector<std::uint32_t>& clusters, const std::uint8_t* bytes,
                               std::size_t size) {
    std::vector<std::uint8_t> cluster(ClusterBytes());
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        const std::size_t at = i * cluster.size();
        // Clearing first leaves zeros after the last byte. Of 5000 bytes in 4096-byte clusters,
        // the second cluster gets 904 and 3192 zeros.
        std::fill(cluster.begin(), cluster.end(), 0);
        if (at < size)
            std::memcpy(cluster.data(), bytes + at, std::min(cluster.size(), size - at));
        if (int err = WriteSectors(ClusterSector(clusters[i]), sectorsPerCluster_, cluster.data()))
            return err;
    }
    return 0;
}

// Walks the entries in order and gathers long-name parts until their short entry arrives. The
// offset returned with each entry is that of the short entry, which WriteFile needs for the
// attributes and for Remove.
std::vector<std::pair<KvFatVolume::Entry, std::size_t>> KvFatVolume::Parse(const Directory& dir) const {
    std::vector<std::pair<Entry, std::size_t>> out;
    std::u16string longName;
    std::uint8_t longSum = 0;
    bool longValid = false;
    for (std::size_t at = 0; at + kEntry <= dir.bytes.size(); at += kEntry) {
        const std::uint8_t* e = &dir.bytes[at];
        if (e[0] == 0)
            break;
        if (e[0] == kDeleted) {
            longValid = false;
            continue;
        }
        if (e[11] == kAttrLongName) {
            const int order = e[0] & 0x1F;
            // The part flagged 0x40 holds the end of the name but comes first, so its number gives
            // the full length: part 2 makes room for 26 characters. The parts after it fill the
            // places in front.
            if (e[0] & 0x40) {
                longName.assign(std::size_t(order) * kLongNameChars, u'\0');
                longSum = e[13];
                longValid = order > 0;
            }
            // A part with number 0, one past the announced length or one with another checksum
            // belongs to some other name, and the name gathered so far is dropped.
            if (!longValid || order == 0 || std::size_t(order) * kLongNameChars > longName.size() || e[13] != longSum) {
                longValid = false;
                continue;
            }
            for (std::size_t i = 0; i < kLongNameChars; ++i)
                longName[(order - 1) * kLongNameChars + i] = static_cast<char16_t>(le(e + kLongNameOffsets[i], 2));
            continue;
        }
        // The sum fails when the short entry was renamed or replaced by a system that knows no
        // long names; the short name is then used.
        const bool useLong = longValid && ShortChecksum(e) == longSum;
        // Reset before the volume label is skipped, so a long name can never pass to a later
        // entry.
        longValid = false;
        if (e[11] & kAttrVolume)
            continue;
        Entry entry;
        entry.name = UnpackShort(e);
        if (useLong) {
            // A zero ends the name and 0xFFFF fills the rest. A name of exactly 13 or 26
            // characters has neither, and find's npos then takes it whole.
            const std::size_t end = std::min(longName.find(u'\0'), longName.find(char16_t(0xFFFF)));
            const std::string name = Utf8From(longName.substr(0, end));
            if (!name.empty())
                entry.name = name;
        }
        if (entry.name == "." || entry.name == "..")
            continue;
        entry.folder = (e[11] & kAttrFolder) != 0;
        // The upper half of the cluster number at byte 20 counts only on FAT32.
        entry.cluster = le(e + 26, 2) | (IsFat32() ? le(e + 20, 2) << 16 : 0);
        entry.size = le(e + 28, 4);
        out.emplace_back(entry, at);
    }
    return out;
}

int KvFatVolume::List(Folder folder, std::vector<Entry>& out) {
    Directory dir;
    if (int err = Load(folder, dir))
        return err;
    // Cleared only after the folder has loaded, so a failure leaves the caller's list alone.
    out.clear();
    for (auto& [entry, at] : Parse(dir))
        out.push_back(entry);
    return 0;
}

int KvFatVolume::ReadFile(const Entry& file, std::vector<std::uint8_t>& out) {
    out.clear();
    if (file.size == 0)
        return 0;
    // Only the clusters that hold the file's bytes: what the chain holds
    // past them is never read, whatever its length.
    const std::uint64_t needed = (std::uint64_t{file.size} + ClusterBytes() - 1) / ClusterBytes();
    // Checked before the buffer is sized, so a damaged size field cannot ask for more memory than
    // the volume could fill.
    if (needed > clusters_)
        return Damaged("its size (" + std::to_string(file.size) + " bytes) is larger than the volume");
    std::vector<std::uint32_t> chain;
    if (file.cluster < 2)
        return Damaged("it has a size but no clusters");
    if (Chain(file.cluster, static_cast<std::size_t>(needed), true, chain) != 0)
        return Damaged(problem_ + " (its size is " + std::to_string(file.size) + " bytes)");
    try {
        // Whole clusters are read and the tail cut off below: a 5000-byte file in 4096-byte
        // clusters reads 8192 bytes and keeps 5000.
        out.assign(chain.size() * ClusterBytes(), 0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    for (std::size_t i = 0; i < chain.size(); ++i)
        if (int err = ReadSectors(ClusterSector(chain[i]), sectorsPerCluster_, &out[i * ClusterBytes()]))
            return err;
    out.resize(file.size);
    return 0;
}

// Looks for `count` free entries in a row, as a long name and its short entry must be adjacent,
// and lengthens the folder when there are none. `at` receives the offset of the first.
int KvFatVolume::FindRoom(Directory& dir, std::size_t count, std::size_t& at) {
    std::size_t run = 0;
    for (std::size_t pos = 0; pos + kEntry <= dir.bytes.size(); pos += kEntry) {
        const std::uint8_t first = dir.bytes[pos];
        run = first == 0 || first == kDeleted ? run + 1 : 0;
        if (run == count) {
            // Steps back from the last entry of the run to its first: three entries ending with
            // the one at 160 start at 160 + 32 - 96 = 96.
            at = pos + kEntry - count * kEntry;
            return 0;
        }
    }
    if (dir.clusters.empty())
        return kNoRoom;  // the FAT12 and FAT16 root has a fixed size
    std::uint32_t added = 0;
    const std::size_t more = (count * kEntry + ClusterBytes() - 1) / ClusterBytes();
    if (dir.bytes.size() + more * ClusterBytes() > kMostFolderBytes)
        return kNoRoom;
    if (int err = Allocate(more, added))
        return err;
    // Hangs the new clusters behind the folder's last one, in memory only until Flush.
    SetNext(dir.clusters.back(), added);
    std::vector<std::uint32_t> chain;
    if (int err = Chain(added, more, true, chain))
        return err;
    dir.clusters.insert(dir.clusters.end(), chain.begin(), chain.end());
    const std::size_t old = dir.bytes.size();
    dir.bytes.resize(old + chain.size() * ClusterBytes(), 0);
    // Free entries at the old end count towards the run: with 4096 bytes and one free entry at the
    // end, the new name starts at 4064.
    at = old - run * kEntry;
    return 0;
}

void KvFatVolume::Remove(Directory& dir, std::size_t at) {
    dir.bytes[at] = kDeleted;
    // The long-name parts sit directly before their short entry, so the walk goes backwards and
    // stops at the first entry that is not a live part.
    for (std::size_t pos = at; pos >= kEntry;) {
        pos -= kEntry;
        if (dir.bytes[pos + 11] != kAttrLongName || dir.bytes[pos] == kDeleted)
            break;
        dir.bytes[pos] = kDeleted;
    }
}

int KvFatVolume::AddEntry(Directory& dir, const std::string& name, std::uint8_t attributes, std::uint32_t cluster,
                          std::uint32_t size, std::time_t stamp) {
    std::u16string wide;
    // The format's limit is 255 UTF-16 units, so a character outside the 16-bit range counts as
    // two.
    if (!KvIsFatLongName(name) || !Utf16From(name, wide) || wide.size() > 255)
        return kNoRoom;
    std::vector<std::string> taken;
    for (std::size_t at = 0; at + kEntry <= dir.bytes.size(); at += kEntry) {
        const std::uint8_t* e = &dir.bytes[at];
        if (e[0] == 0)
            break;
        // Folders and the volume label count as taken too, since they share the folder's short
        // names.
        if (e[0] != kDeleted && e[11] != kAttrLongName) {
            std::string plain = UnpackShort(e);
            std::transform(plain.begin(), plain.end(), plain.begin(), [](unsigned char c) { return std::toupper(c); });
            taken.push_back(plain);
        }
    }
    bool needsLong = false;
    const std::string shortName = KvFatShortName(name, taken, needsLong);
    if (shortName.empty())
        return kNoRoom;
    // Each part holds 13 characters: a name of 20 takes two parts, and three entries together with
    // the short one.
    const std::size_t longEntries = needsLong ? (wide.size() + kLongNameChars - 1) / kLongNameChars : 0;
    std::size_t at = 0;
    if (int err = FindRoom(dir, longEntries + 1, at))
        return err;

    // Taken only after FindRoom, which may resize dir.bytes and move it. The short entry goes
    // behind all its long-name parts.
    std::uint8_t* e = &dir.bytes[at + longEntries * kEntry];
    std::memset(e, 0, kEntry);
    PackShort(shortName, e);
    e[11] = attributes;
    PutStamp(e, stamp);
    putLe(e + 20, IsFat32() ? cluster >> 16 : 0, 2);
    putLe(e + 26, cluster & 0xFFFF, 2);
    putLe(e + 28, size, 4);
    // Computed once the 11 name bytes are in place, because each long-name part must carry their
    // sum.
    const std::uint8_t sum = ShortChecksum(e);
    for (std::size_t k = 0; k < longEntries; ++k) {
        // The last part of the name comes first.
        const std::size_t order = longEntries - k;
        std::uint8_t* l = &dir.bytes[at + k * kEntry];
        std::memset(l, 0, kEntry);
        // With two parts the first written gets 0x42 and the second 0x01.
        l[0] = static_cast<std::uint8_t>(order | (k == 0 ? 0x40 : 0));
        l[11] = kAttrLongName;
        l[13] = sum;
        for (std::size_t i = 0; i < kLongNameChars; ++i) {
            const std::size_t index = (order - 1) * kLongNameChars + i;
            // One zero ends the name and 0xFFFF fills the places after it; a name that fills its
            // parts exactly has neither.
            const std::uint32_t c = index < wide.size() ? wide[index] : index == wide.size() ? 0 : 0xFFFF;
            putLe(l + kLongNameOffsets[i], c, 2);
        }
    }
    return 0;
}

int KvFatVolume::WriteFile(Folder folder, const std::string& name, const std::vector<std::uint8_t>& bytes,
                           std::time_t stamp) {
    // The size field of an entry has 32 bits.
    if (bytes.size() > 0xFFFFFFFFu)
        return kNoRoom;
    Directory dir;
    if (int err = Load(folder, dir))
        return err;
    // Replaces a file whose name differs at most in the case of ASCII letters; folders are passed
    // over. Remove only marks entries and moves nothing, so the offsets from Parse stay valid
    // through the loop.
    for (auto& [entry, at] : Parse(dir)) {
        if (entry.folder || !std::equal(entry.name.begin(), entry.name.end(), name.begin(), name.end(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            }))
            continue;
        if (dir.bytes[at + 11] & kAttrReadOnly)
            return kNoRoom;
        // Freed before the new content is allocated, so the new file may use the old one's
        // clusters on a nearly full volume.
        FreeChain(entry.cluster);
        Remove(dir, at);
    }
    std::uint32_t first = 0;
    // An empty file gets no cluster: first stays 0, the chain stays empty and the entry stores
    // cluster 0.
    const std::size_t count = (bytes.size() + ClusterBytes() - 1) / ClusterBytes();
    if (int err = Allocate(count, first))
        return err;
    std::vector<std::uint32_t> chain;
    if (count > 0)
        if (int err = Chain(first, count, true, chain))
            return err;
    if (int err = WriteClusters(chain, bytes.data(), bytes.size()))
        return err;
    if (int err = AddEntry(dir, name, kAttrArchive, first, static_cast<std::uint32_t>(bytes.size()), stamp))
        return err;
    // The FAT first: an entry never points at clusters the FAT calls free.
    if (int err = Flush())
        return err;
    return Store(dir);
}

int KvFatVolume::MakeFolder(Folder parent, const std::string& name, Folder& out, std::time_t stamp) {
    Directory dir;
    if (int err = Load(parent, dir))
        return err;
    // A folder with exactly this name is handed back and nothing is written, so the call can be
    // repeated.
    for (auto& [entry, at] : Parse(dir))
        if (entry.folder && entry.name == name) {
            out = entry.cluster;
            return 0;
        }
    std::uint32_t cluster = 0;
    if (int err = Allocate(1, cluster))
        return err;
    // Zero-filled, so the byte after the two entries below is the end mark of the new folder.
    std::vector<std::uint8_t> bytes(ClusterBytes(), 0);
    // By FAT convention ".." holds 0 when the parent is the root, even on FAT32, where the root
    // has a cluster of its own.
    const std::uint32_t parentCluster = parent == kRoot ? 0 : parent;
    for (int i = 0; i < 2; ++i) {
        std::uint8_t* e = &bytes[i * kEntry];
        PackShort(i == 0 ? "." : "..", e);
        e[11] = kAttrFolder;
        PutStamp(e, stamp);
        const std::uint32_t target = i == 0 ? cluster : parentCluster;
        putLe(e + 20, IsFat32() ? target >> 16 : 0, 2);
        putLe(e + 26, target & 0xFFFF, 2);
    }
    // The new folder's own content is written before the FAT and the parent make it reachable.
    if (int err = WriteClusters({cluster}, bytes.data(), bytes.size()))
        return err;
    if (int err = AddEntry(dir, name, kAttrFolder, cluster, 0, stamp))
        return err;
    if (int err = Flush())
        return err;
    if (int err = Store(dir))
        return err;
    out = cluster;
    return 0;
}

int KvFatVolume::Flush() {
    for (std::size_t s = 0; s < dirtyFat_.size(); ++s) {
        if (!dirtyFat_[s])
            continue;
        for (std::uint32_t copy = 0; copy < fatCount_; ++copy)
            if (int err = WriteSectors(fatStart_ + std::uint64_t{copy} * fatSectors_ + s, 1, &fat_[s * sectorSize_]))
                return err;
        // Cleared only when every copy is written, so after a failure the next Flush tries this
        // sector again.
        dirtyFat_[s] = false;
    }
    // On FAT32, 0 and 0xFFFF both say that there is no FSInfo sector.
    if (IsFat32() && fsInfoSector_ != 0 && fsInfoSector_ != 0xFFFF) {
        std::vector<std::uint8_t> info(sectorSize_);
        if (int err = ReadSectors(fsInfoSector_, 1, info.data()))
            return err;
        // The stored free count and the next-free hint no longer match a changed FAT, so both are
        // set to unknown. Once the count is unknown, the sector is not written again.
        if (std::memcmp(info.data(), "RRaA", 4) == 0 && le(&info[488], 4) != 0xFFFFFFFF) {
            putLe(&info[488], 0xFFFFFFFF, 4);  // free count unknown
            putLe(&info[492], 0xFFFFFFFF, 4);
            if (int err = WriteSectors(fsInfoSector_, 1, info.data()))
                return err;
        }
    }
    return 0;
}

std::size_t KvFatEntriesFor(const std::string& name) {
    bool needsLong = false;
    // The list of taken names can be empty: it affects the number in the short name but not
    // whether a long one is needed.
    KvFatShortName(name, {}, needsLong);
    std::u16string wide;
    if (!needsLong || !Utf16From(name, wide))
        return 1;
    // readme.txt has 10 characters, so (10 + 12) / 13 = 1 long part and 2 entries in all.
    return 1 + (wide.size() + kLongNameChars - 1) / kLongNameChars;
}

bool KvIsUtf8(const std::string& text) {
    std::u16string wide;
    return Utf16From(text, wide);
}

bool KvIsFatLongName(const std::string& name) {
    // 255 characters of at most 4 bytes make 1020, a quick bound in bytes; AddEntry applies the
    // exact limit in UTF-16 units.
    if (name.empty() || name.size() > 1020 || name == "." || name == "..")
        return false;
    // Controls and the characters FAT keeps out of long names; a trailing
    // dot or space is dropped by every system that reads the volume.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || std::strchr("\"*/:<>?\\|", c))
            return false;
    return name.back() != '.' && name.back() != ' ';
}

}  // namespace hvx::updater
