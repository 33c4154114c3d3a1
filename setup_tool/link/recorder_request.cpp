#include "setup_tool/link/recorder_request.h"

#include "platform/scsi_request_block.h"

#include <cstring>

namespace hvx::setup {

namespace {

void put_u32(std::array<std::uint8_t, recorder_request::size>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}

// Vendor "HVX" padded with zeros, product "DVR" padded with blanks, revision "0100".
constexpr char kReferenceIdentity[28] = {'H', 'V', 'X', 0,   0,   0,   0,   0,   'D', 'V', 'R', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '0', '1', '0', '0'};

}  // namespace

recorder_request::recorder_request(const std::array<std::uint8_t, 6>& cdb, bool from_device) {
    bytes_[0] = 44;
    bytes_[6] = 6;
    bytes_[7] = sense_length;
    bytes_[8] = from_device ? 1 : 0;
    put_u32(bytes_, 12, data_length);
    put_u32(bytes_, 16, 30);
    put_u32(bytes_, 20, data_offset);
    put_u32(bytes_, 24, sense_offset);
    std::copy(cdb.begin(), cdb.end(), bytes_.begin() + 28);
}

bool recorder_request::send(platform::Volume& volume) { return platform::execute_request_block(volume, bytes_); }

std::size_t recorder_request::transferred() const {
    return bytes_[12] | bytes_[13] << 8 | bytes_[14] << 16 | std::size_t(bytes_[15]) << 24;
}

constexpr std::size_t kStandardInquiryLength = 36;

std::optional<inquiry_data> query_inquiry(platform::Volume& volume) {
    recorder_request request({0x12, 0, 0, 0, 63, 0}, true);
    // A standard answer holds at least 36 bytes; fewer cannot carry the vendor
    // field, and the missing bytes must not pass for it.
    if (!request.send(volume) || request.transferred() < kStandardInquiryLength)
        return std::nullopt;
    inquiry_data data;
    std::copy(request.data().begin(), request.data().end(), data.begin());
    return data;
}

bool is_recorder_identity(const inquiry_data& data) {
    // Compared as zero-terminated text: the zero after "HVX" ends the comparison.
    return std::strncmp(reinterpret_cast<const char*>(data.data() + 8), kReferenceIdentity, 28) == 0;
}

}  // namespace hvx::setup
