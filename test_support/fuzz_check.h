#pragma once
// Helpers for fuzz targets: an invariant check that aborts (libFuzzer and the
// replay program both report the input that broke it) and a reader that takes
// fields off the front of the input, giving zeros once it runs out.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#define HVX_FUZZ_CHECK(condition)                                                                   \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)

namespace hvx::fuzz {

class input_reader {
public:
    input_reader(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    bool empty() const { return at_ >= bytes_.size(); }
    std::size_t left() const { return bytes_.size() - at_; }

    std::uint8_t byte() { return empty() ? 0 : bytes_[at_++]; }
    bool flag() { return byte() & 1; }
    std::uint16_t u16() { return std::uint16_t(byte() | byte() << 8); }
    std::uint32_t u32() { return std::uint32_t(u16()) | std::uint32_t(u16()) << 16; }
    std::uint64_t u64() { return std::uint64_t(u32()) | std::uint64_t(u32()) << 32; }

    // Up to `count` bytes (fewer at the end of the input).
    std::span<const std::uint8_t> bytes(std::size_t count) {
        count = std::min(count, left());
        auto out = bytes_.subspan(at_, count);
        at_ += count;
        return out;
    }
    // A field of one length byte and that many bytes.
    std::span<const std::uint8_t> sized_bytes() { return bytes(byte()); }
    std::span<const std::uint8_t> rest() { return bytes(left()); }
    std::string_view rest_text() {
        auto r = rest();
        return {reinterpret_cast<const char*>(r.data()), r.size()};
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at each `separator` (the last piece may be empty).
inline std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

}  // namespace hvx::fuzz
