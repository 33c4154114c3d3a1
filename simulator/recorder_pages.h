#pragma once
// The recorder's four vendor mode pages on the wire: how each is laid out,
// the MODE SENSE(6) answer that carries one, and the MODE SELECT(6) parameter
// list that changes one.

#include "simulator/recorder_state.h"
#include "simulator/sim_device.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace hvx::sim {

inline constexpr std::uint8_t kInfoPage = 0x27;      // 32 bytes, read only
inline constexpr std::uint8_t kClockPage = 0x24;     // 12 bytes
inline constexpr std::uint8_t kSettingsPage = 0x25;  // 48 bytes
inline constexpr std::uint8_t kSchedulePage = 0x28;  // 48 bytes, one chunk; chunk index as sub-page

// Page size in bytes, 0 for a page the recorder does not have.
std::size_t page_size(std::uint8_t page_code);

// The page bytes alone (chunk: which schedule chunk; only for the schedule page).
std::vector<std::uint8_t> page_bytes(const RecorderState& state, std::uint8_t page_code, std::uint8_t chunk = 0);

// MODE SENSE(6) data: 4-byte mode parameter header (mode data length, medium
// type 0, device-specific 0, no block descriptor), 2-byte page header (page
// code, page length), then the page bytes. Not yet cut to an allocation length.
std::vector<std::uint8_t> mode_sense_data(const RecorderState& state, std::uint8_t page_code, std::uint8_t chunk = 0);

// The MODE SELECT(6) parameter list that writes a page: byte 0 = page size + 6,
// bytes 1-3 zero, byte 4 page code, byte 5 page size, page bytes from byte 6.
std::vector<std::uint8_t> mode_select_list(std::uint8_t page_code, std::span<const std::uint8_t> page);

// Checks a MODE SENSE(6) command block before the recorder looks at its state:
// page control must be "current values", the page must exist, and only the
// schedule page takes a sub-page. Empty when the block is acceptable.
std::optional<ScsiReply> check_mode_sense_cdb(std::span<const std::uint8_t> cdb);

// Applies a MODE SELECT(6) parameter list to the state. On an error the state
// is left untouched and the CHECK CONDITION answer is returned.
std::optional<ScsiReply> apply_mode_select(RecorderState& state, std::span<const std::uint8_t> list);

}  // namespace hvx::sim
