/*
 * Turns one page read or write into one request block and moves the page bytes past the six header
 * bytes. Both directions first refuse a page that would not fit in the block's data area, before
 * anything is sent.
 */
#include "setup_tool/link/recorder_pages.h"

#include "setup_tool/link/recorder_request.h"

#include <algorithm>

namespace hvx::setup {

namespace {
// Mode parameter header (4 bytes) and page header (2 bytes) come first.
constexpr std::size_t kPageDataOffset = 6;
}  // namespace

bool read_recorder_page(platform::Volume& volume, std::uint8_t page, std::uint8_t subpage,
                        std::span<std::uint8_t> out) {
    if (out.size() > recorder_request::data_length - kPageDataOffset)
        return false;
    // The command asks for the full data area whatever the page size; a 48-byte page then needs at
    // least 54 bytes transferred to count as read.
    recorder_request request({0x1A, 0, page, subpage, std::uint8_t(recorder_request::data_length), 0}, true);
    // A page answered short is a failed read: its missing bytes are not data.
    if (!request.send(volume) || request.transferred() < kPageDataOffset + out.size())
        return false;
    auto data = request.data();
    std::copy_n(data.begin() + kPageDataOffset, out.size(), out.begin());
    return true;
}

bool write_recorder_page(platform::Volume& volume, std::uint8_t page, std::span<const std::uint8_t> bytes) {
    if (bytes.size() > recorder_request::data_length - kPageDataOffset)
        return false;
    recorder_request request({0x15, 0, 0, 0, std::uint8_t(recorder_request::data_length), 0}, false);
    auto data = request.data();
    // The full data area is sent, so these lengths mark the page within it: for 48 bytes, byte 0
    // is 54 and byte 5 is 48.
    data[0] = std::uint8_t(bytes.size() + kPageDataOffset);
    data[4] = page;
    data[5] = std::uint8_t(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.begin() + kPageDataOffset);
    return request.send(volume);
}

}  // namespace hvx::setup
