#pragma once
// Commands to a recorder: one 128-byte request block per command, a six-byte
// command block, 63 bytes of data, 18 of sense, 30 seconds.

#include "platform/drive_view.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace hvx::setup {

class recorder_request {
public:
    static constexpr std::size_t size = 128;
    static constexpr std::size_t data_offset = 62;
    static constexpr std::size_t data_length = 63;
    static constexpr std::size_t sense_offset = 44;
    static constexpr std::size_t sense_length = 18;

    recorder_request(const std::array<std::uint8_t, 6>& cdb, bool from_device);

    std::span<std::uint8_t, data_length> data() { return std::span<std::uint8_t, size>(bytes_).subspan<data_offset, data_length>(); }
    std::span<const std::uint8_t, size> bytes() const { return bytes_; }
    // After send: the data bytes the device really returned or took.
    std::size_t transferred() const;
    // Sends the request through a fresh volume; false on any failure.
    bool send(platform::Volume& volume);

private:
    std::array<std::uint8_t, size> bytes_{};
};

using inquiry_data = std::array<std::uint8_t, recorder_request::data_length>;

// Standard INQUIRY through the volume; empty when the query fails or the
// answer is too short to hold the vendor identity.
std::optional<inquiry_data> query_inquiry(platform::Volume& volume);

// True when the vendor field (inquiry bytes 8..) starts with "HVX" and a zero byte.
bool is_recorder_identity(const inquiry_data& data);

}  // namespace hvx::setup
