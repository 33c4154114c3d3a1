#pragma once
// The player's media as one sparse file: sectors never written cost no disk,
// erasing gives the space back, and reads past what was ever written are zero.

#include "simulator/os/sim_file.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace hvx::sim {

// True when every byte is zero; fast enough to scan gigabytes of holes
// where the file system cannot say where the data is.
bool all_zero(std::span<const std::uint8_t> bytes);

class MediaImage {
public:
    // Makes (or resizes) the file to `bytes` without writing its content.
    static std::string create(const std::filesystem::path& file, std::uint64_t bytes);

    explicit MediaImage(std::filesystem::path file);
    ~MediaImage();
    MediaImage(const MediaImage&) = delete;
    MediaImage& operator=(const MediaImage&) = delete;

    // Each returns an empty string or the reason.
    std::string read(std::uint64_t offset, std::span<std::uint8_t> out);
    std::string write(std::uint64_t offset, std::span<const std::uint8_t> in);
    // Zeroes a range, giving its disk space back where the file system allows;
    // elsewhere it overwrites only what holds data, so holes stay holes.
    std::string erase(std::uint64_t offset, std::uint64_t length);
    // The stretches of [offset, offset + length) that hold stored bytes; the
    // rest reads as zero. The whole range when the file system cannot tell.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stored_extents(std::uint64_t offset, std::uint64_t length);

private:
    std::string open();
    std::filesystem::path path_;
    os::SimFile file_;
};

}  // namespace hvx::sim
