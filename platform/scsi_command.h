#pragma once
// One SCSI command through a pass-through: command block, data phase, sense
// buffer and timeout in; transport outcome, SCSI status, sense and residual
// kept apart on the way out.

#include <cstdint>
#include <span>
#include <vector>

namespace hvx::platform {

enum class DataDirection { None, FromDevice, ToDevice };

struct ScsiCommand {
    std::vector<std::uint8_t> cdb;
    DataDirection direction = DataDirection::None;
    std::span<std::uint8_t> data;        // buffer the device reads from or writes into
    unsigned timeout_seconds = 30;
};

enum class TransportResult { Ok, NoDevice, Timeout, IoError, NotSupported };

struct ScsiResult {
    TransportResult transport = TransportResult::IoError;
    int os_error = 0;                   // errno-style detail of a transport failure
    std::uint8_t status = 0;            // SCSI status byte (0 GOOD, 2 CHECK CONDITION)
    std::vector<std::uint8_t> sense;    // sense data when the device returned some
    std::size_t residual = 0;           // bytes of the data phase not transferred

    bool good() const { return transport == TransportResult::Ok && status == 0; }
};

constexpr std::uint8_t kStatusGood = 0x00;
constexpr std::uint8_t kStatusCheckCondition = 0x02;

}  // namespace hvx::platform
