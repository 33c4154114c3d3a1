#pragma once
// Big-endian fields, as the player's command blocks and answers carry them.

#include <cstdint>
#include <span>
#include <vector>

namespace hvx::sim {

// The `bytes`-byte value at `at`, most significant byte first.
inline std::uint64_t get_be(std::span<const std::uint8_t> b, std::size_t at, std::size_t bytes) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        v = (v << 8) | b[at + i];
    return v;
}

// `v` as `bytes` bytes, most significant first.
inline std::vector<std::uint8_t> be_bytes(std::uint64_t v, std::size_t bytes) {
    std::vector<std::uint8_t> out(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = std::uint8_t(v >> (8 * (bytes - 1 - i)));
    return out;
}

}  // namespace hvx::sim
