#include "updater/app/kv_fw_files.h"

#include <cstring>
#include <fstream>
#include <new>
#include <system_error>

namespace hvx::updater {

namespace fs = std::filesystem;

std::shared_ptr<KvFwBytes> KvFwBytes::Make(std::size_t size) {
    std::shared_ptr<KvFwBytes> bytes(new (std::nothrow) KvFwBytes);
    if (!bytes)
        return nullptr;
    bytes->data_.reset(new (std::nothrow) std::uint8_t[size]);
    if (!bytes->data_)
        return nullptr;
    bytes->size_ = size;
    return bytes;
}

KvFwFiles::Result KvFwFiles::Read(const std::string& name, std::shared_ptr<const KvFwBytes>& out) {
    out.reset();
    // Only a plain file of a believable size is opened: a folder reports an
    // end position of 8 EiB, and opening a FIFO waits for a writer.
    std::error_code error;
    if (!fs::is_regular_file(name, error) || error)
        return Result::kNoFile;
    const std::uintmax_t size = fs::file_size(name, error);
    if (error || size > kMaxBytes)
        return Result::kNoFile;
    const fs::file_time_type time = fs::last_write_time(name, error);
    if (error)
        return Result::kNoFile;
    // By where it is, so that a change of the current folder is another
    // file; a name that cannot be placed is read and not kept.
    fs::path key = fs::absolute(name, error);
    if (error)
        key.clear();

    const bool settled = time + kSettle < fs::file_time_type::clock::now();
    std::lock_guard lock(mutex_);
    if (auto it = kept_.find(key); !key.empty() && it != kept_.end()) {
        Kept& kept = it->second;
        if (kept.size == size && kept.time == time) {
            // A copy read too soon after the file was written is compared
            // with the file again; the copy stays (one copy in memory).
            if (!kept.settled) {
                ++reads_;
                if (!SameContent(name, kept.bytes->Bytes()))
                    return ReadAnew(name, key, size, time, settled, out);
                kept.settled = settled;
            }
            out = kept.bytes;
            return Result::kRead;
        }
        kept_.erase(it);
    }
    return ReadAnew(name, key, size, time, settled, out);
}

KvFwFiles::Result KvFwFiles::ReadAnew(const std::string& name, const fs::path& key, std::uintmax_t size,
                                      fs::file_time_type time, bool settled, std::shared_ptr<const KvFwBytes>& out) {
    kept_.erase(key);
    std::ifstream file(name, std::ios::binary);
    if (!file)
        return Result::kNoFile;
    ++reads_;
    std::shared_ptr<KvFwBytes> bytes = KvFwBytes::Make(static_cast<std::size_t>(size));
    if (!bytes)
        return Result::kNoMemory;
    auto wanted = static_cast<std::streamsize>(size);
    // A file that changed since it was measured is not read in part.
    if (size > 0 && (!file.read(reinterpret_cast<char*>(bytes->Data()), wanted) || file.gcount() != wanted ||
                     file.peek() != std::char_traits<char>::eof()))
        return Result::kUnreadable;
    if (!key.empty())
        kept_[key] = Kept{size, time, bytes, settled};
    out = std::move(bytes);
    return Result::kRead;
}

bool KvFwFiles::SameContent(const std::string& name, std::span<const std::uint8_t> bytes) {
    std::ifstream file(name, std::ios::binary);
    char chunk[1 << 16];
    std::size_t at = 0;
    while (file) {
        file.read(chunk, sizeof chunk);
        const auto got = static_cast<std::size_t>(file.gcount());
        if (got > bytes.size() - at || std::memcmp(chunk, bytes.data() + at, got) != 0)
            return false;
        at += got;
    }
    return file.eof() && at == bytes.size();
}

int KvFwFiles::ReadCount() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

}  // namespace hvx::updater
