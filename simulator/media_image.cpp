#include "simulator/media_image.h"

#include <algorithm>
#include <cstring>

namespace hvx::sim {

bool all_zero(std::span<const std::uint8_t> bytes) {
    // Each byte equals the next and the first is zero: memcmp runs at memory speed.
    return bytes.empty() || (bytes[0] == 0 && std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
}

std::string MediaImage::create(const std::filesystem::path& file, std::uint64_t bytes) {
    os::SimFile f;
    if (auto err = f.open(file, os::SimFile::Mode::Create); !err.empty())
        return err;
    std::string err = f.set_size(bytes);
    f.close();
    return err;
}

MediaImage::MediaImage(std::filesystem::path file) : path_(std::move(file)) {}

MediaImage::~MediaImage() = default;

std::string MediaImage::open() {
    return file_.is_open() ? std::string{} : file_.open(path_, os::SimFile::Mode::Existing);
}

std::string MediaImage::read(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (auto err = open(); !err.empty())
        return err;
    std::size_t got = 0;
    if (auto err = file_.read_at(offset, out, got); !err.empty())
        return err;
    std::fill(out.begin() + long(got), out.end(), 0);  // past the end of a short file: never written
    return {};
}

std::string MediaImage::write(std::uint64_t offset, std::span<const std::uint8_t> in) {
    if (auto err = open(); !err.empty())
        return err;
    return file_.write_at(offset, in);
}

std::string MediaImage::erase(std::uint64_t offset, std::uint64_t length) {
    if (auto err = open(); !err.empty())
        return err;
    if (length == 0 || file_.punch_hole(offset, length))
        return {};
    // A range up to the end: cut the file there and grow it back, which
    // leaves a hole (the whole media, the last drive).
    if (auto size = file_.size(); size && offset < *size && offset + length >= *size)
        if (file_.set_size(offset).empty())
            return file_.set_size(*size);
    // Elsewhere zero only the pieces that hold data. Writing zeros over a
    // hole would give it disk.
    constexpr std::size_t kRead = 1 << 20, kPiece = 1 << 16;
    static const std::vector<std::uint8_t> zeros(kPiece, 0);
    std::vector<std::uint8_t> chunk;
    for (auto [start, size] : stored_extents(offset, length)) {
        while (size) {
            chunk.resize(std::size_t(std::min<std::uint64_t>(size, kRead)));
            if (auto err = read(start, chunk); !err.empty())
                return err;
            for (std::size_t at = 0; at < chunk.size(); at += kPiece) {
                const std::size_t n = std::min(kPiece, chunk.size() - at);
                if (!all_zero(std::span(chunk.data() + at, n)))
                    if (auto err = write(start + at, std::span(zeros.data(), n)); !err.empty())
                        return err;
            }
            start += chunk.size();
            size -= chunk.size();
        }
    }
    return {};
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> MediaImage::stored_extents(std::uint64_t offset,
                                                                                std::uint64_t length) {
    if (!open().empty() || length == 0)
        return {};
    if (auto extents = file_.data_extents(offset, length))
        return *extents;
    return {{offset, length}};  // cannot tell: treat all as stored
}

}  // namespace hvx::sim
