/*
 * Turns a RecorderState into the bytes of its mode pages and writes received pages back into it.
 * For reading, check_mode_sense_cdb vets the command and mode_sense_data puts the headers in front
 * of what page_bytes builds. For writing, apply_mode_select takes a list shaped as
 * mode_select_list builds it and finishes its checks before it stores a page. page_size decides
 * for both directions which codes exist.
 */
#include "simulator/recorder_pages.h"

#include <algorithm>

namespace hvx::sim {

namespace {

// Lowest byte first: 1704067200 is 0x65920080 and goes out as 80 00 92 65. The caller sizes the
// vector, as nothing is grown here.
void put_le32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

std::uint32_t get_le32(std::span<const std::uint8_t> in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | in[at + std::size_t(i)];
    return v;
}

std::vector<std::uint8_t> info_page(const RecorderState& s) {
    std::vector<std::uint8_t> page(32, 0);
    // Byte 0 carries nothing; the identifier is zero-terminated unless it fills all 15 bytes.
    std::copy_n(s.model.begin(), std::min(s.model.size(), kTextFieldBytes), page.begin() + 1);
    // The text field runs from byte 17 to the last byte, 31, so longer firmware text is cut at 15
    // bytes.
    std::size_t n = std::min(s.firmware.size(), kTextFieldBytes);
    // A set firmware_length replaces this byte alone. The copy below still uses n, so the length
    // sent and the text can disagree.
    page[16] = s.firmware_length ? *s.firmware_length : std::uint8_t(n);
    std::copy_n(s.firmware.begin(), n, page.begin() + 17);
    return page;
}

std::vector<std::uint8_t> clock_page(const RecorderState& s) {
    std::vector<std::uint8_t> page(12, 0);
    put_le32(page, 0, s.clock);
    // Negative offsets go out in two's complement: -3600 becomes F0 F1 FF FF.
    put_le32(page, 4, std::uint32_t(s.zone_offset));
    put_le32(page, 8, std::uint32_t(s.daylight));
    return page;
}

}  // namespace

std::size_t page_size(std::uint8_t code) {
    switch (code) {
    case kInfoPage:
        return 32;
    case kClockPage:
        return 12;
    case kSettingsPage:
    case kSchedulePage:
        return 48;
    default:
        return 0;
    }
}

std::vector<std::uint8_t> page_bytes(const RecorderState& s, std::uint8_t code, std::uint8_t chunk) {
    switch (code) {
    case kInfoPage:
        return info_page(s);
    case kClockPage:
        return clock_page(s);
    case kSettingsPage:
        return {s.settings.begin(), s.settings.end()};
    case kSchedulePage:
        if (chunk < s.chunks.size())
            return {s.chunks[chunk].begin(), s.chunks[chunk].end()};
        // Zeros keep the page at 48 bytes for an index past the three stored chunks.
        // schedule_chunks is not consulted here.
        return std::vector<std::uint8_t>(48, 0);
    default:
        return {};
    }
}

std::vector<std::uint8_t> mode_sense_data(const RecorderState& s, std::uint8_t code, std::uint8_t chunk) {
    auto page = page_bytes(s, code, chunk);
    std::vector<std::uint8_t> data(6 + page.size(), 0);
    data[0] = std::uint8_t(data.size() - 1);  // mode data length does not count itself
    data[4] = code;
    data[5] = std::uint8_t(page.size());
    std::copy(page.begin(), page.end(), data.begin() + 6);
    return data;
}

std::vector<std::uint8_t> mode_select_list(std::uint8_t code, std::span<const std::uint8_t> page) {
    std::vector<std::uint8_t> list(6 + page.size(), 0);
    // Counts itself, unlike the length byte in mode_sense_data: a 48-byte page gives 54 here and
    // 53 there.
    list[0] = std::uint8_t(page.size() + 6);
    list[4] = code;
    list[5] = std::uint8_t(page.size());
    std::copy(page.begin(), page.end(), list.begin() + 6);
    return list;
}

// Bytes 2 and 3 are read without a size check, so the caller must pass at least four bytes.
std::optional<ScsiReply> check_mode_sense_cdb(std::span<const std::uint8_t> cdb) {
    if ((cdb[2] >> 6) != 0)  // changeable, default and saved values are not offered
        return invalid_field(true, 2, 7);
    std::uint8_t code = cdb[2] & 0x3F;
    if (!page_size(code))
        return invalid_field(true, 2, 5);
    if (code != kSchedulePage && cdb[3] != 0)
        return invalid_field(true, 3);
    return std::nullopt;
}

std::optional<ScsiReply> apply_mode_select(RecorderState& s, std::span<const std::uint8_t> list) {
    // Bytes 0 to 5 are read below, so a shorter list has to be refused first.
    if (list.size() < 6)
        return check_condition(kSenseIllegalRequest, kAscParameterListLength, 0);
    for (std::uint16_t i = 1; i <= 3; ++i)  // medium type, device-specific byte, block descriptor length
        if (list[i] != 0)
            return invalid_field(false, i);
    std::uint8_t code = list[4] & 0x3F;
    std::size_t size = page_size(code);
    if (!size || code == kInfoPage || (list[4] & 0xC0) != 0)
        return invalid_field(false, 4);
    if (list[5] != size)
        return invalid_field(false, 5);
    if (list[0] != size + 6)
        return invalid_field(false, 0);
    if (list.size() < 6 + size)
        return check_condition(kSenseIllegalRequest, kAscParameterListLength, 0);
    auto page = list.subspan(6, size);
    switch (code) {
    case kClockPage:
        s.clock = get_le32(page, 0);
        s.zone_offset = std::int32_t(get_le32(page, 4));
        s.daylight = std::int32_t(get_le32(page, 8));
        break;
    case kSettingsPage:
        std::copy(page.begin(), page.end(), s.settings.begin());
        break;
    // The index is compared with schedule_chunks, which must not exceed kMaxChunks or the copy
    // would run outside the array. A refusal names list byte 7: six header bytes plus page byte 1.
    case kSchedulePage:
        // The chunk says where it goes in its own byte 1.
        if (page[1] >= s.schedule_chunks)
            return invalid_field(false, 7);
        std::copy(page.begin(), page.end(), s.chunks[page[1]].begin());
        break;
    }
    return std::nullopt;
}

}  // namespace hvx::sim
