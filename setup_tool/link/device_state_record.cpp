/*
 * Builds zeroed records and moves little-endian integers in and out of them byte by byte, so the
 * result depends on neither host byte order nor alignment.
 */
#include "setup_tool/link/device_state_record.h"

namespace hvx::setup {

payload make_record(char letter) {
    payload p(record::size, 0);
    p[record::letter] = std::uint8_t(letter);
    return p;
}

std::int64_t get_i64(const payload& p, std::size_t at) {
    std::uint64_t v = 0;
    // Goes from the highest byte down: 01 02 followed by six zeros gives 0x0201, or 513.
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[at + i];
    return std::int64_t(v);
}

std::int32_t get_i32(const payload& p, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | p[at + i];
    return std::int32_t(v);
}

void put_i64(payload& p, std::size_t at, std::int64_t v) {
    for (int i = 0; i < 8; ++i)
        p[at + i] = std::uint8_t(std::uint64_t(v) >> (8 * i));
}

void put_i32(payload& p, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        p[at + i] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}

}  // namespace hvx::setup
