#pragma once
// The firmware files of one run, each read once and held in one copy that
// every component naming it shares: the search opens the player several
// times, each open builds its drives afresh, and a drive table may name one
// file for several drives. A file that changed since it was read (another
// size or time), or vanished, is read again. File times are coarse (a few
// milliseconds, two seconds on FAT): a file written less than kSettle before
// it was read could change again without a new time, so such a copy is
// used again only after a read that came later than that.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace hvx::updater {

// The bytes of one firmware file or bound image, never changed once read.
class KvFwBytes {
public:
    // Room for `size` bytes, not cleared (they are read over at once); null
    // without memory.
    static std::shared_ptr<KvFwBytes> Make(std::size_t size);
    std::uint8_t* Data() { return data_.get(); }
    std::span<const std::uint8_t> Bytes() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

class KvFwFiles {
public:
    // The largest file taken: images are held in memory for the whole
    // update, and a player's firmware is a few MiB.
    static constexpr std::uintmax_t kMaxBytes = std::uintmax_t{256} << 20;
    static constexpr std::chrono::seconds kSettle{3};

    enum class Result { kRead, kNoFile, kUnreadable, kNoMemory };

    // The content of `name` (relative to the current folder): the copy read
    // before while the file is unchanged, else a fresh read. Only a plain
    // file of at most kMaxBytes counts as a file (kNoFile otherwise: a
    // folder, a FIFO, a device); a file that cannot be read whole, or
    // changes while it is read, is kUnreadable. Only kRead gives content.
    Result Read(const std::string& name, std::shared_ptr<const KvFwBytes>& out);

    // Reads of files done so far (each of a whole file, to keep it or to
    // compare it with the kept copy).
    int ReadCount() const;

private:
    struct Kept {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time{};
        std::shared_ptr<const KvFwBytes> bytes;
        bool settled = false;  // its time was kSettle older than the read
    };

    Result ReadAnew(const std::string& name, const std::filesystem::path& key, std::uintmax_t size,
                    std::filesystem::file_time_type time, bool settled, std::shared_ptr<const KvFwBytes>& out);
    static bool SameContent(const std::string& name, std::span<const std::uint8_t> bytes);

    mutable std::mutex mutex_;
    std::map<std::filesystem::path, Kept> kept_;
    int reads_ = 0;
};

}  // namespace hvx::updater
