#include "updater/device/kv_fat_volume.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace hvx::updater {

namespace {

constexpr int kNoMemory = -1;
constexpr int kNoRoom = -13;
constexpr int kNotFat = -39;

constexpr std::uint8_t kAttrReadOnly = 0x01;
constexpr std::uint8_t kAttrVolume = 0x08;
constexpr std::uint8_t kAttrFolder = 0x10;
constexpr std::uint8_t kAttrArchive = 0x20;
constexpr std::uint8_t kAttrLongName = 0x0F;
constexpr std::uint8_t kDeleted = 0xE5;
constexpr std::size_t kEntry = 32;
constexpr std::size_t kLongNameChars = 13;
// Where the 13 characters of a long-name entry sit.
constexpr std::size_t kLongNameOffsets[kLongNameChars] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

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
    return (std::isupper(u) || std::isdigit(u) || std::strchr("!#$%&'()-@^_`{}~", c)) && c != '\0';
}

// The 11 bytes of a NAME.EXT form.
void PackShort(const std::string& shortName, std::uint8_t* out) {
    std::memset(out, ' ', 11);
    if (shortName == "." || shortName == "..") {  // a folder's own entries
        std::memcpy(out, shortName.data(), shortName.size());
        return;
    }
    const std::size_t dot = shortName.find('.');
    const std::string base = shortName.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : shortName.substr(dot + 1);
    std::memcpy(out, base.data(), std::min<std::size_t>(base.size(), 8));
    std::memcpy(out + 8, ext.data(), std::min<std::size_t>(ext.size(), 3));
}

std::string UnpackShort(const std::uint8_t* e) {
    auto trim = [](std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); };
    std::string base = trim(std::string(reinterpret_cast<const char*>(e), 8));
    std::string ext = trim(std::string(reinterpret_cast<const char*>(e + 8), 3));
    if (!base.empty() && static_cast<std::uint8_t>(base[0]) == 0x05)
        base[0] = static_cast<char>(0xE5);
    // Names a system keeps in lower case (flags in byte 12).
    if (e[12] & 0x08)
        std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::tolower(c); });
    if (e[12] & 0x10)
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext.empty() ? base : base + "." + ext;
}

std::uint8_t ShortChecksum(const std::uint8_t* name11) {
    std::uint8_t sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + name11[i]);
    return sum;
}

void PutStamp(std::uint8_t* e, std::time_t stamp) {
    std::tm t{};
    gmtime_r(&stamp, &t);
    const int year = std::clamp(t.tm_year + 1900, 1980, 2107);
    const std::uint32_t date = static_cast<std::uint32_t>((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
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
    const bool hasExt = dot != std::string::npos && dot > 0;
    const std::string base = hasExt ? name.substr(0, dot) : name;
    const std::string ext = hasExt ? name.substr(dot + 1) : "";
    auto fits = [](const std::string& part, std::size_t most) {
        return !part.empty() && part.size() <= most && std::all_of(part.begin(), part.end(), IsShortNameChar);
    };
    auto isTaken = [&](const std::string& candidate) {
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) {
            return std::equal(t.begin(), t.end(), candidate.begin(), candidate.end(),
                              [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
        });
    };
    needsLongName = !(fits(base, 8) && (ext.empty() || fits(ext, 3)));
    if (!needsLongName)
        return ext.empty() ? base : base + "." + ext;

    auto clean = [](const std::string& part, std::size_t most) {
        std::string out;
        for (char c : part) {
            const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (c == ' ' || c == '.')
                continue;
            out += IsShortNameChar(u) ? u : '_';
            if (out.size() == most)
                break;
        }
        return out;
    };
    std::string stem = clean(base, 6);
    if (stem.empty())
        stem = "FILE";
    const std::string shortExt = clean(ext, 3);
    for (int n = 1; n < 1000000; ++n) {
        const std::string tail = "~" + std::to_string(n);
        const std::string candidate =
            stem.substr(0, std::min(stem.size(), 8 - tail.size())) + tail + (shortExt.empty() ? "" : "." + shortExt);
        if (!isTaken(candidate))
            return candidate;
    }
    return {};
}

int KvFatVolume::Open(std::uint32_t sectorSize, std::uint64_t deviceSectors) {
    if (sectorSize < 512 || (sectorSize & (sectorSize - 1)) != 0)
        return kNotFat;
    std::vector<std::uint8_t> boot(sectorSize);
    if (int err = read_(0, 1, boot.data()))
        return err;
    const std::uint8_t* b = boot.data();
    if (b[510] != 0x55 || b[511] != 0xAA || le(b + 11, 2) != sectorSize)
        return kNotFat;
    sectorSize_ = sectorSize;
    sectorsPerCluster_ = b[13];
    const std::uint32_t reserved = le(b + 14, 2);
    fatCount_ = b[16];
    const std::uint32_t rootEntries = le(b + 17, 2);
    const std::uint32_t total = le(b + 19, 2) ? le(b + 19, 2) : le(b + 32, 4);
    fatSectors_ = le(b + 22, 2) ? le(b + 22, 2) : le(b + 36, 4);
    if (sectorsPerCluster_ == 0 || (sectorsPerCluster_ & (sectorsPerCluster_ - 1)) != 0 || reserved == 0 ||
        fatCount_ == 0 || fatSectors_ == 0)
        return kNotFat;
    fatStart_ = reserved;
    rootStart_ = reserved + fatCount_ * fatSectors_;
    rootSectors_ = (rootEntries * 32 + sectorSize - 1) / sectorSize;
    dataStart_ = rootStart_ + rootSectors_;
    if (total <= dataStart_ || total > deviceSectors)
        return kNotFat;
    clusters_ = (total - dataStart_) / sectorsPerCluster_;
    if (clusters_ < 4085)
        return kNotFat;  // FAT12 is not written here
    fat32_ = clusters_ >= 65525;
    if (fat32_ != (le(b + 22, 2) == 0 && rootEntries == 0))
        return kNotFat;
    rootCluster_ = fat32_ ? le(b + 44, 4) : 0;
    fsInfoSector_ = fat32_ ? static_cast<std::uint16_t>(le(b + 48, 2)) : 0;
    const std::uint64_t needed = (std::uint64_t{clusters_} + 2) * (fat32_ ? 4 : 2);
    if (needed > std::uint64_t{fatSectors_} * sectorSize)
        return kNotFat;
    if (fat32_ && (rootCluster_ < 2 || rootCluster_ >= clusters_ + 2))
        return kNotFat;

    // Only the part of the FAT that numbers clusters is kept.
    const std::uint32_t used = static_cast<std::uint32_t>((needed + sectorSize - 1) / sectorSize);
    try {
        fat_.assign(std::size_t{used} * sectorSize, 0);
        dirtyFat_.assign(used, false);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    for (std::uint32_t s = 0; s < used;) {
        const std::uint32_t n = std::min<std::uint32_t>(used - s, 128);
        if (int err = read_(fatStart_ + s, n, fat_.data() + std::size_t{s} * sectorSize))
            return err;
        s += n;
    }
    return 0;
}

std::uint32_t KvFatVolume::Next(std::uint32_t cluster) const {
    if (fat32_)
        return le(&fat_[std::size_t{cluster} * 4], 4) & 0x0FFFFFFF;
    return le(&fat_[std::size_t{cluster} * 2], 2);
}

void KvFatVolume::SetNext(std::uint32_t cluster, std::uint32_t next) {
    const std::size_t at = std::size_t{cluster} * (fat32_ ? 4 : 2);
    if (fat32_)
        putLe(&fat_[at], (le(&fat_[at], 4) & 0xF0000000) | (next & 0x0FFFFFFF), 4);
    else
        putLe(&fat_[at], next, 2);
    dirtyFat_[at / sectorSize_] = true;
}

std::uint64_t KvFatVolume::ClusterSector(std::uint32_t cluster) const {
    return dataStart_ + std::uint64_t{cluster - 2} * sectorsPerCluster_;
}

int KvFatVolume::Chain(std::uint32_t first, std::vector<std::uint32_t>& out) const {
    out.clear();
    for (std::uint32_t c = first; c != 0 && !IsEnd(c);) {
        if (c < 2 || c >= clusters_ + 2 || out.size() > clusters_)
            return kNotFat;  // outside the volume, or a loop
        out.push_back(c);
        c = Next(c);
    }
    return 0;
}

int KvFatVolume::Allocate(std::size_t count, std::uint32_t& first) {
    first = 0;
    std::vector<std::uint32_t> found;
    for (std::uint32_t c = 2; c < clusters_ + 2 && found.size() < count; ++c)
        if (Next(c) == 0)
            found.push_back(c);
    if (found.size() < count)
        return kNoRoom;
    for (std::size_t i = 0; i < found.size(); ++i)
        SetNext(found[i], i + 1 < found.size() ? found[i + 1] : EndOfChain());
    first = found.empty() ? 0 : found.front();
    return 0;
}

void KvFatVolume::FreeChain(std::uint32_t first) {
    std::vector<std::uint32_t> chain;
    if (Chain(first, chain) != 0)
        return;  // a broken chain is left as it is rather than freeing what it points to
    for (std::uint32_t c : chain)
        SetNext(c, 0);
}

int KvFatVolume::Load(Folder folder, Directory& dir) {
    dir = Directory{};
    dir.folder = folder;
    const std::uint32_t first = folder == kRoot ? rootCluster_ : folder;
    if (first == 0) {  // the FAT16 root region
        dir.bytes.assign(std::size_t{rootSectors_} * sectorSize_, 0);
        return read_(rootStart_, rootSectors_, dir.bytes.data());
    }
    if (int err = Chain(first, dir.clusters))
        return err;
    dir.bytes.assign(dir.clusters.size() * ClusterBytes(), 0);
    for (std::size_t i = 0; i < dir.clusters.size(); ++i)
        if (int err = read_(ClusterSector(dir.clusters[i]), sectorsPerCluster_, &dir.bytes[i * ClusterBytes()]))
            return err;
    return 0;
}

int KvFatVolume::Store(const Directory& dir) {
    if (dir.clusters.empty())
        return write_(rootStart_, rootSectors_, const_cast<std::uint8_t*>(dir.bytes.data()));
    return WriteClusters(dir.clusters, dir.bytes.data(), dir.bytes.size());
}

int KvFatVolume::WriteClusters(const std::vector<std::uint32_t>& clusters, const std::uint8_t* bytes,
                               std::size_t size) {
    std::vector<std::uint8_t> cluster(ClusterBytes());
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        const std::size_t at = i * cluster.size();
        std::fill(cluster.begin(), cluster.end(), 0);
        if (at < size)
            std::memcpy(cluster.data(), bytes + at, std::min(cluster.size(), size - at));
        if (int err = write_(ClusterSector(clusters[i]), sectorsPerCluster_, cluster.data()))
            return err;
    }
    return 0;
}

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
            if (e[0] & 0x40) {
                longName.assign(std::size_t(order) * kLongNameChars, u'\0');
                longSum = e[13];
                longValid = order > 0;
            }
            if (!longValid || order == 0 || std::size_t(order) * kLongNameChars > longName.size() || e[13] != longSum) {
                longValid = false;
                continue;
            }
            for (std::size_t i = 0; i < kLongNameChars; ++i)
                longName[(order - 1) * kLongNameChars + i] = static_cast<char16_t>(le(e + kLongNameOffsets[i], 2));
            continue;
        }
        const bool useLong = longValid && ShortChecksum(e) == longSum;
        longValid = false;
        if (e[11] & kAttrVolume)
            continue;
        Entry entry;
        entry.name = UnpackShort(e);
        if (useLong) {
            std::string name;
            for (char16_t c : longName) {
                if (c == u'\0' || c == 0xFFFF)
                    break;
                name += c < 0x80 ? static_cast<char>(c) : '_';
            }
            if (!name.empty())
                entry.name = name;
        }
        if (entry.name == "." || entry.name == "..")
            continue;
        entry.folder = (e[11] & kAttrFolder) != 0;
        entry.cluster = le(e + 26, 2) | (fat32_ ? le(e + 20, 2) << 16 : 0);
        entry.size = le(e + 28, 4);
        out.emplace_back(entry, at);
    }
    return out;
}

int KvFatVolume::List(Folder folder, std::vector<Entry>& out) {
    Directory dir;
    if (int err = Load(folder, dir))
        return err;
    out.clear();
    for (auto& [entry, at] : Parse(dir))
        out.push_back(entry);
    return 0;
}

int KvFatVolume::ReadFile(const Entry& file, std::vector<std::uint8_t>& out) {
    std::vector<std::uint32_t> chain;
    if (int err = Chain(file.cluster, chain))
        return err;
    if (std::uint64_t{chain.size()} * ClusterBytes() < file.size)
        return kNotFat;  // the chain is shorter than the file
    try {
        out.assign(chain.size() * ClusterBytes(), 0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    for (std::size_t i = 0; i < chain.size() && i * ClusterBytes() < file.size; ++i)
        if (int err = read_(ClusterSector(chain[i]), sectorsPerCluster_, &out[i * ClusterBytes()]))
            return err;
    out.resize(file.size);
    return 0;
}

int KvFatVolume::FindRoom(Directory& dir, std::size_t count, std::size_t& at) {
    std::size_t run = 0;
    for (std::size_t pos = 0; pos + kEntry <= dir.bytes.size(); pos += kEntry) {
        const std::uint8_t first = dir.bytes[pos];
        run = first == 0 || first == kDeleted ? run + 1 : 0;
        if (run == count) {
            at = pos + kEntry - count * kEntry;
            return 0;
        }
    }
    if (dir.clusters.empty())
        return kNoRoom;  // the FAT16 root has a fixed size
    std::uint32_t added = 0;
    const std::size_t more = (count * kEntry + ClusterBytes() - 1) / ClusterBytes();
    if (int err = Allocate(more, added))
        return err;
    SetNext(dir.clusters.back(), added);
    std::vector<std::uint32_t> chain;
    Chain(added, chain);
    dir.clusters.insert(dir.clusters.end(), chain.begin(), chain.end());
    const std::size_t old = dir.bytes.size();
    dir.bytes.resize(old + chain.size() * ClusterBytes(), 0);
    at = old - run * kEntry;
    return 0;
}

void KvFatVolume::Remove(Directory& dir, std::size_t at) {
    dir.bytes[at] = kDeleted;
    for (std::size_t pos = at; pos >= kEntry;) {
        pos -= kEntry;
        if (dir.bytes[pos + 11] != kAttrLongName || dir.bytes[pos] == kDeleted)
            break;
        dir.bytes[pos] = kDeleted;
    }
}

int KvFatVolume::AddEntry(Directory& dir, const std::string& name, std::uint8_t attributes, std::uint32_t cluster,
                          std::uint32_t size, std::time_t stamp) {
    if (name.empty() || name.size() > 255 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F && !std::strchr("\"*/:<>?\\|", c); }))
        return kNoRoom;
    std::vector<std::string> taken;
    for (std::size_t at = 0; at + kEntry <= dir.bytes.size(); at += kEntry) {
        const std::uint8_t* e = &dir.bytes[at];
        if (e[0] == 0)
            break;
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
    const std::size_t longEntries = needsLong ? (name.size() + kLongNameChars - 1) / kLongNameChars : 0;
    std::size_t at = 0;
    if (int err = FindRoom(dir, longEntries + 1, at))
        return err;

    std::uint8_t* e = &dir.bytes[at + longEntries * kEntry];
    std::memset(e, 0, kEntry);
    PackShort(shortName, e);
    e[11] = attributes;
    PutStamp(e, stamp);
    putLe(e + 20, fat32_ ? cluster >> 16 : 0, 2);
    putLe(e + 26, cluster & 0xFFFF, 2);
    putLe(e + 28, size, 4);
    const std::uint8_t sum = ShortChecksum(e);
    for (std::size_t k = 0; k < longEntries; ++k) {
        // The last part of the name comes first.
        const std::size_t order = longEntries - k;
        std::uint8_t* l = &dir.bytes[at + k * kEntry];
        std::memset(l, 0, kEntry);
        l[0] = static_cast<std::uint8_t>(order | (k == 0 ? 0x40 : 0));
        l[11] = kAttrLongName;
        l[13] = sum;
        for (std::size_t i = 0; i < kLongNameChars; ++i) {
            const std::size_t index = (order - 1) * kLongNameChars + i;
            const std::uint32_t c = index < name.size() ? static_cast<unsigned char>(name[index])
                                                        : index == name.size() ? 0 : 0xFFFF;
            putLe(l + kLongNameOffsets[i], c, 2);
        }
    }
    return 0;
}

int KvFatVolume::WriteFile(Folder folder, const std::string& name, const std::vector<std::uint8_t>& bytes,
                           std::time_t stamp) {
    if (bytes.size() > 0xFFFFFFFFu)
        return kNoRoom;
    Directory dir;
    if (int err = Load(folder, dir))
        return err;
    for (auto& [entry, at] : Parse(dir)) {
        if (entry.folder || !std::equal(entry.name.begin(), entry.name.end(), name.begin(), name.end(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            }))
            continue;
        if (dir.bytes[at + 11] & kAttrReadOnly)
            return kNoRoom;
        FreeChain(entry.cluster);
        Remove(dir, at);
    }
    std::uint32_t first = 0;
    const std::size_t count = (bytes.size() + ClusterBytes() - 1) / ClusterBytes();
    if (int err = Allocate(count, first))
        return err;
    std::vector<std::uint32_t> chain;
    if (int err = Chain(first, chain))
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
    for (auto& [entry, at] : Parse(dir))
        if (entry.folder && entry.name == name) {
            out = entry.cluster;
            return 0;
        }
    std::uint32_t cluster = 0;
    if (int err = Allocate(1, cluster))
        return err;
    std::vector<std::uint8_t> bytes(ClusterBytes(), 0);
    const std::uint32_t parentCluster = parent == kRoot ? 0 : parent;
    for (int i = 0; i < 2; ++i) {
        std::uint8_t* e = &bytes[i * kEntry];
        PackShort(i == 0 ? "." : "..", e);
        e[11] = kAttrFolder;
        PutStamp(e, stamp);
        const std::uint32_t target = i == 0 ? cluster : parentCluster;
        putLe(e + 20, fat32_ ? target >> 16 : 0, 2);
        putLe(e + 26, target & 0xFFFF, 2);
    }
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
            if (int err = write_(fatStart_ + std::uint64_t{copy} * fatSectors_ + s, 1, &fat_[s * sectorSize_]))
                return err;
        dirtyFat_[s] = false;
    }
    if (fat32_ && fsInfoSector_ != 0 && fsInfoSector_ != 0xFFFF) {
        std::vector<std::uint8_t> info(sectorSize_);
        if (int err = read_(fsInfoSector_, 1, info.data()))
            return err;
        if (std::memcmp(info.data(), "RRaA", 4) == 0 && le(&info[488], 4) != 0xFFFFFFFF) {
            putLe(&info[488], 0xFFFFFFFF, 4);  // free count unknown
            putLe(&info[492], 0xFFFFFFFF, 4);
            if (int err = write_(fsInfoSector_, 1, info.data()))
                return err;
        }
    }
    return 0;
}

}  // namespace hvx::updater
