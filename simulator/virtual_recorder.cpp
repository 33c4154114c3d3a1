#include "simulator/virtual_recorder.h"

#include "simulator/sim_folder.h"

#include <algorithm>

namespace hvx::sim {

namespace {

constexpr std::uint8_t kInquiry = 0x12;

void put_text(std::vector<std::uint8_t>& out, std::size_t offset, std::size_t width, const std::string& text,
              std::uint8_t pad) {
    for (std::size_t i = 0; i < width; ++i)
        out[offset + i] = i < text.size() ? std::uint8_t(text[i]) : pad;
}

}  // namespace

VirtualRecorder::VirtualRecorder(DeviceDescription description, std::filesystem::path device_folder)
    : description_(std::move(description)), folder_(std::move(device_folder)) {}

std::vector<std::uint8_t> VirtualRecorder::inquiry_data() const {
    std::vector<std::uint8_t> data(36, 0);
    data[0] = 0x00;  // direct-access block device
    data[1] = 0x80;  // removable medium
    data[2] = 0x02;
    data[3] = 0x02;  // response data format 2
    data[4] = 31;    // additional length
    std::uint8_t pad = description_.vendor_padding == "space" ? ' ' : 0;
    put_text(data, 8, 8, description_.vendor, pad);
    put_text(data, 16, 16, description_.product, ' ');
    put_text(data, 32, 4, description_.revision, ' ');
    return data;
}

ScsiReply VirtualRecorder::inquiry(const std::vector<std::uint8_t>& cdb, std::size_t data_in_length) const {
    if (cdb.size() != 6 || (cdb[1] & 0x01) != 0)  // vital product data pages are not offered
        return check_condition(kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    std::size_t allocation = cdb[4];
    ScsiReply reply;
    reply.data = inquiry_data();
    reply.data.resize(std::min({reply.data.size(), allocation, data_in_length}));
    return reply;
}

ScsiReply VirtualRecorder::execute(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>&,
                                   std::size_t data_in_length) {
    if (cdb.empty())
        return check_condition(kSenseIllegalRequest, kAscInvalidOpcode, 0);
    switch (cdb[0]) {
    case kInquiry:
        return inquiry(cdb, data_in_length);
    default:
        return check_condition(kSenseIllegalRequest, kAscInvalidOpcode, 0);
    }
}

std::optional<MediumSize> VirtualRecorder::medium() const {
    if (!mounted_folder())
        return std::nullopt;
    MediumSize size;
    size.sectors = card_sectors(description_);
    return size;
}

std::optional<std::filesystem::path> VirtualRecorder::mounted_folder() const {
    std::error_code ec;
    auto card = folder_ / kCardFolder;
    if (std::filesystem::is_directory(card, ec))
        return card;
    return std::nullopt;
}

}  // namespace hvx::sim
