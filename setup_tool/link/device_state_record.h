#pragma once
// The 152-byte record that carries one recorder's pages between the modules.

#include "setup_tool/link/message.h"

#include <cstdint>
#include <span>

namespace hvx::setup {

namespace record {
inline constexpr std::size_t size = 152;
inline constexpr std::size_t letter = 0;
inline constexpr std::size_t info = 1;        // 32-byte info page
// Nonzero when a page of this read (or of an earlier chunk of it) did not
// come back: the zero bytes in its place are no data.
inline constexpr std::size_t read_failed = 33;
inline constexpr std::size_t clock = 40;      // signed 64-bit seconds
inline constexpr std::size_t zone = 48;       // signed 32-bit seconds
inline constexpr std::size_t daylight = 52;   // signed 32-bit
inline constexpr std::size_t settings = 56;   // 48-byte settings block
inline constexpr std::size_t chunk = 104;     // 48-byte schedule chunk
inline constexpr std::size_t chunk_kind = 104;
inline constexpr std::size_t chunk_index = 105;
}  // namespace record

inline constexpr std::size_t info_page_size = 32;
inline constexpr std::size_t clock_page_size = 12;
inline constexpr std::size_t settings_block_size = 48;
inline constexpr std::size_t chunk_page_size = 48;

// A zeroed record for `letter`.
payload make_record(char letter);
// True when the payload is a whole record.
inline bool is_record(const payload& p) { return p.size() == record::size; }

std::int64_t get_i64(const payload& p, std::size_t at);
std::int32_t get_i32(const payload& p, std::size_t at);
void put_i64(payload& p, std::size_t at, std::int64_t v);
void put_i32(payload& p, std::size_t at, std::int32_t v);

}  // namespace hvx::setup
