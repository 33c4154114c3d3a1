/*
 * Turns one finished SCSI command into a recording line: the command block and its data, the
 * transport's and the device's answers and the time taken. The command block and the size of the
 * data decide whether data bytes are kept in hex or replaced by a digest, unless the recording
 * keeps all data.
 */
#include "platform/recording/recording_scsi.h"

#include <algorithm>

namespace hvx::platform::recording {

namespace {

// Larger data phases keep only a digest too, so that a recording stays a
// readable size.
constexpr std::size_t kLargestKeptPhase = 4096;

const char* direction_name(DataDirection direction) {
    switch (direction) {
    case DataDirection::FromDevice:
        return "in";
    case DataDirection::ToDevice:
        return "out";
    case DataDirection::None:
        break;
    }
    return "none";
}

}  // namespace

const char* transport_name(TransportResult transport) {
    switch (transport) {
    case TransportResult::Ok:
        return "ok";
    case TransportResult::NoDevice:
        return "no-device";
    case TransportResult::Timeout:
        return "timeout";
    case TransportResult::IoError:
        return "io-error";
    case TransportResult::NotSupported:
        return "not-supported";
    }
    // Reached only by a value outside the listed cases, which is recorded as an I/O error.
    return "io-error";
}

bool carries_sectors(const std::vector<std::uint8_t>& cdb) {
    if (cdb.empty())
        return false;
    switch (cdb[0]) {
    case 0x08: case 0x0A: case 0x28: case 0x2A: case 0x2E: case 0xA8: case 0xAA: case 0x88: case 0x8A:
        return true;
    case 0xC0:
        // This first byte alone does not settle it: the second must match as well, and the size is
        // tested first so that a one-byte block is not read past its end.
        return cdb.size() > 1 && cdb[1] == 0x13;
    case 0xC1:
        return cdb.size() > 1 && cdb[1] == 0x23;
    default:
        return false;
    }
}

Line scsi_line(const std::string& device, const ScsiCommand& command, const ScsiResult& result,
               std::chrono::microseconds took, bool keep_data) {
    Line line("scsi");
    line.text("device", device)
        .hex("cdb", command.cdb)
        .text("direction", direction_name(command.direction))
        .number("length", std::int64_t(command.data.size()))
        .number("timeout", command.timeout_seconds);
    // Without keep_data, a 36-byte answer to a command that moves no sectors stays readable, while
    // a sector read of any size or a phase of 4097 bytes leaves a digest.
    const bool keep = keep_data || (!carries_sectors(command.cdb) && command.data.size() <= kLargestKeptPhase);
    if (command.direction == DataDirection::ToDevice)
        line.bytes("out", command.data, keep);
    line.text("transport", transport_name(result.transport));
    if (result.os_error)
        line.number("os_error", result.os_error);
    line.number("status", result.status).hex("sense", result.sense).number("residual", std::int64_t(result.residual));
    // Incoming bytes are recorded only when the transport worked; otherwise the buffer need not
    // hold anything from the device.
    if (command.direction == DataDirection::FromDevice && result.transport == TransportResult::Ok) {
        // Only the part that arrived is recorded: 512 bytes with a residual of 500 leave 12. The
        // min keeps a residual larger than the buffer from wrapping the unsigned difference; it
        // gives 0 instead.
        std::size_t moved = command.data.size() - std::min(result.residual, command.data.size());
        line.bytes("in", command.data.first(moved), keep);
    }
    return line.number("us", took.count());
}

}  // namespace hvx::platform::recording
