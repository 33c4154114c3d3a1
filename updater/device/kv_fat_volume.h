#pragma once
// Files of a FAT12, FAT16 or FAT32 volume read and written through its
// sectors, for a volume the system has not mounted (or that had to be
// unmounted so that it could be locked): the HDS files in the root and the
// second data drive's folder tree. Long names are read and written whole
// (UTF-16 on the volume, UTF-8 here); names that do not fit 8.3 are written
// with long-name entries.
//
// The volume's bytes are outside input: every read is bounded by the file's
// size, the volume's cluster count and, for folders, the largest folder FAT
// allows, so a damaged chain costs neither memory nor time beyond that.
//
// Every operation returns 0 or an error: -39 only from Open (no FAT file
// system at all), kErrUnreadableFile (a damaged folder or file, see
// Problem()), -13 (no room, a name that cannot be written), -1 (no memory),
// or the sector reader's or writer's error.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "updater/app/kv_error_maps.h"

namespace hvx::updater {

class KvFatVolume {
public:
    // `count` sectors from volume sector `first`, into or out of `bytes`.
    using SectorIo = std::function<int(std::uint64_t first, std::uint32_t count, std::uint8_t* bytes)>;

    // A folder of the volume: 0 is the root.
    using Folder = std::uint32_t;
    static constexpr Folder kRoot = 0;

    struct Entry {
        std::string name;  // the long name when there is one (UTF-8), else NAME.EXT
        bool folder = false;
        std::uint32_t cluster = 0;
        std::uint32_t size = 0;
    };

    KvFatVolume(SectorIo read, SectorIo write) : read_(std::move(read)), write_(std::move(write)) {}

    // Reads the boot sector and the first FAT. `deviceSectorSize` and
    // `deviceSectors` are the drive's (the sectors of the two SectorIo
    // functions); the boot sector may state another sector size, which the
    // volume is then read in. A boot sector claiming more than the drive
    // holds is no file system, and never sizes the FAT kept in memory.
    int Open(std::uint32_t deviceSectorSize, std::uint64_t deviceSectors);
    // 12, 16 or 32 once open.
    int FatBits() const { return fatBits_; }
    // What was damaged, after an operation gave kErrUnreadableFile.
    const std::string& Problem() const { return problem_; }

    // The files and folders of `folder` ("." and ".." and the label left out).
    int List(Folder folder, std::vector<Entry>& out);
    int ReadFile(const Entry& file, std::vector<std::uint8_t>& out);
    // Writes `bytes` as file `name` of `folder`, replacing a file of that
    // name. `stamp` is its modification time.
    int WriteFile(Folder folder, const std::string& name, const std::vector<std::uint8_t>& bytes,
                  std::time_t stamp);
    // The folder `name` of `parent`, made when there is none.
    int MakeFolder(Folder parent, const std::string& name, Folder& out, std::time_t stamp);

private:
    struct Directory {
        Folder folder = kRoot;
        std::vector<std::uint32_t> clusters;  // empty for the FAT16 root
        std::vector<std::uint8_t> bytes;
    };

    bool IsFat32() const { return fatBits_ == 32; }
    std::uint32_t EndOfChain() const { return fatBits_ == 32 ? 0x0FFFFFFF : fatBits_ == 16 ? 0xFFFF : 0xFFF; }
    bool IsEnd(std::uint32_t next) const {
        return next >= (fatBits_ == 32 ? 0x0FFFFFF8u : fatBits_ == 16 ? 0xFFF8u : 0xFF8u);
    }
    std::uint32_t Next(std::uint32_t cluster) const;
    void SetNext(std::uint32_t cluster, std::uint32_t next);
    std::uint64_t ClusterSector(std::uint32_t cluster) const;
    std::size_t ClusterBytes() const { return std::size_t{sectorsPerCluster_} * sectorSize_; }
    // The clusters of the chain from `first`, at most `most` of them (a
    // longer chain is damaged, or with `exactly` only those are taken); a
    // chain that leaves the volume, meets a free or bad cluster, or loops is
    // damaged (kErrUnreadableFile, with Problem() saying how).
    int Chain(std::uint32_t first, std::size_t most, bool exactly, std::vector<std::uint32_t>& out);
    int Damaged(const std::string& why);
    // `count` volume sectors from `first` (the boot sector's size), through
    // the drive's sectors.
    int ReadSectors(std::uint64_t first, std::uint32_t count, std::uint8_t* bytes);
    int WriteSectors(std::uint64_t first, std::uint32_t count, const std::uint8_t* bytes);
    // The drive's sectors that hold those volume sectors: a zeroed buffer
    // for them, the first one's number and where the volume's bytes begin.
    int DriveSpan(std::uint64_t first, std::uint32_t count, std::vector<std::uint8_t>& span, std::uint64_t& from,
                  std::size_t& at) const;
    // The FAT's bytes that hold the entry of `cluster`.
    std::size_t FatOffset(std::uint32_t cluster) const;
    // `count` free clusters chained together (0 for none); -13 when full.
    int Allocate(std::size_t count, std::uint32_t& first);
    void FreeChain(std::uint32_t first);

    int Load(Folder folder, Directory& dir);
    static void ClearPastEnd(Directory& dir);
    int Store(const Directory& dir);
    // The short entries of `dir` with their long names.
    std::vector<std::pair<Entry, std::size_t>> Parse(const Directory& dir) const;
    // Room for `count` consecutive entries (the directory grows when it
    // can); their byte position.
    int FindRoom(Directory& dir, std::size_t count, std::size_t& at);
    // Marks the entry at `at` and its long-name entries deleted.
    void Remove(Directory& dir, std::size_t at);
    int AddEntry(Directory& dir, const std::string& name, std::uint8_t attributes, std::uint32_t cluster,
                 std::uint32_t size, std::time_t stamp);
    int WriteClusters(const std::vector<std::uint32_t>& clusters, const std::uint8_t* bytes, std::size_t size);
    // Writes the changed FAT sectors to every FAT copy and forgets the free
    // count the FSInfo sector may hold.
    int Flush();

    SectorIo read_;
    SectorIo write_;
    std::uint32_t deviceSectorSize_ = 0;
    std::uint32_t sectorSize_ = 0;
    std::uint32_t sectorsPerCluster_ = 0;
    std::uint32_t fatStart_ = 0;
    std::uint32_t fatSectors_ = 0;
    std::uint32_t fatCount_ = 0;
    std::uint32_t rootStart_ = 0;
    std::uint32_t rootSectors_ = 0;
    std::uint32_t rootCluster_ = 0;
    std::uint32_t dataStart_ = 0;
    std::uint32_t clusters_ = 0;  // data clusters; numbers run from 2
    std::uint16_t fsInfoSector_ = 0;
    int fatBits_ = 0;
    std::string problem_;
    std::vector<std::uint8_t> fat_;
    std::vector<bool> dirtyFat_;  // per FAT sector
    std::vector<bool> visited_;   // per cluster, during one Chain()
};

// A FAT file name of 8.3 form made from `name` that no entry of `taken`
// (NAME.EXT forms) has, and whether `name` needs long-name entries beside it.
std::string KvFatShortName(const std::string& name, const std::vector<std::string>& taken, bool& needsLongName);

// Whether `name` (UTF-8) can be a FAT long name as it is: no control
// characters, none of " * / : < > ? \ |, no trailing dot or space.
bool KvIsFatLongName(const std::string& name);
// The directory entries a file named `name` takes: its short entry and
// the long-name entries it needs.
std::size_t KvFatEntriesFor(const std::string& name);
// Whether `text` is UTF-8 (no overlong forms, no surrogates).
bool KvIsUtf8(const std::string& text);

}  // namespace hvx::updater
