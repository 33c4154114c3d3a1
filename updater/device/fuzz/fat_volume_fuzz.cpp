// The FAT volume reader on a data volume's bytes as a player could hold
// them: the input's first byte picks the drive's sector size (512 to 4096),
// the rest is the volume. Whatever the bytes, the reader stays inside the
// volume, a file it reads has exactly the size its entry states, folders
// and chains end (no loop runs for ever), and a file written onto a volume
// it opened reads back as written.

#include "test_support/fuzz_check.h"
#include "updater/device/kv_fat_volume.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace hvx::updater;

namespace {

constexpr int kOutside = -36;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hvx::fuzz::input_reader in(data, size);
    const std::uint32_t sectorSize = 512u << (in.byte() & 3);
    const auto rest = in.rest();
    std::vector<std::uint8_t> volume(rest.begin(), rest.end());
    // Stored inputs end where their bytes do: the zeros after them, up to
    // the size the boot sector states (at most 32 MiB), are added here.
    std::uint64_t stated = 0;
    if (volume.size() >= 36) {
        stated = volume[19] | volume[20] << 8;
        if (stated == 0)
            stated = volume[32] | volume[33] << 8 | volume[34] << 16 | std::uint32_t{volume[35]} << 24;
        stated *= volume[11] | volume[12] << 8;
    }
    const std::uint64_t bytes = std::max<std::uint64_t>(volume.size(), std::min<std::uint64_t>(stated, 32u << 20));
    volume.resize(static_cast<std::size_t>((bytes + sectorSize - 1) / sectorSize * sectorSize), 0);
    if (volume.empty())
        volume.resize(sectorSize, 0);
    const std::uint64_t sectors = volume.size() / sectorSize;

    auto io = [&](bool write) {
        return [&volume, sectors, sectorSize, write](std::uint64_t first, std::uint32_t count, std::uint8_t* bytes) {
            if (first > sectors || count > sectors - first)
                return kOutside;
            std::uint8_t* at = volume.data() + first * sectorSize;
            if (write)
                std::memcpy(at, bytes, std::size_t{count} * sectorSize);
            else
                std::memcpy(bytes, at, std::size_t{count} * sectorSize);
            return 0;
        };
    };
    KvFatVolume fat(io(false), io(true));
    if (fat.Open(sectorSize, sectors) != 0)
        return 0;
    HVX_FUZZ_CHECK(fat.FatBits() == 12 || fat.FatBits() == 16 || fat.FatBits() == 32);

    // Two levels of folders, every file read.
    std::vector<KvFatVolume::Folder> folders{KvFatVolume::kRoot};
    for (std::size_t level = 0, begin = 0; level < 2; ++level) {
        const std::size_t end = folders.size();
        for (std::size_t i = begin; i < end && folders.size() < 64; ++i) {
            std::vector<KvFatVolume::Entry> entries;
            const int listed = fat.List(folders[i], entries);
            HVX_FUZZ_CHECK(listed == 0 || listed == kErrUnreadableFile || listed == kOutside || listed == -1);
            for (const KvFatVolume::Entry& e : entries) {
                if (e.folder) {
                    folders.push_back(e.cluster);
                    continue;
                }
                std::vector<std::uint8_t> bytes;
                const int read = fat.ReadFile(e, bytes);
                HVX_FUZZ_CHECK(read == 0 || read == kErrUnreadableFile || read == kOutside || read == -1);
                if (read == 0)
                    HVX_FUZZ_CHECK(bytes.size() == e.size);
                if (read == kErrUnreadableFile)
                    HVX_FUZZ_CHECK(!fat.Problem().empty());
            }
        }
        begin = end;
    }

    const std::vector<std::uint8_t> written{'h', 'v', 'x', 0, 1, 2};
    if (fat.WriteFile(KvFatVolume::kRoot, "FUZZ \xc3\xa9.hds", written, 1700000000) != 0)
        return 0;
    std::vector<KvFatVolume::Entry> entries;
    HVX_FUZZ_CHECK(fat.List(KvFatVolume::kRoot, entries) == 0);
    bool found = false;
    for (const KvFatVolume::Entry& e : entries) {
        if (e.folder || e.name != "FUZZ \xc3\xa9.hds")
            continue;
        std::vector<std::uint8_t> back;
        HVX_FUZZ_CHECK(fat.ReadFile(e, back) == 0 && back == written);
        found = true;
    }
    HVX_FUZZ_CHECK(found);
    return 0;
}
