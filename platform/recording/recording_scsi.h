#pragma once
// The line of one SCSI command through a pass-through: what was sent, how
// the transport and the device answered, and how long it took.

#include "platform/recording/recording_log.h"
#include "platform/scsi_command.h"

#include <chrono>
#include <string>

namespace hvx::platform::recording {

// Whether a command block moves medium sectors (READ and WRITE of every
// size, the vendor sector read and write): their data is the user's.
bool carries_sectors(const std::vector<std::uint8_t>& cdb);

Line scsi_line(const std::string& device, const ScsiCommand& command, const ScsiResult& result,
               std::chrono::microseconds took, bool keep_data);

const char* transport_name(TransportResult transport);

// Runs `command` through `pass_through` and records it against `device`.
template <typename PassThrough>
ScsiResult recorded_pass_through(Log& log, const std::string& device, ScsiCommand& command, PassThrough pass_through) {
    auto start = std::chrono::steady_clock::now();
    ScsiResult result = pass_through(command);
    auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    log.write(scsi_line(device, command, result, took, log.keep_data()));
    return result;
}

}  // namespace hvx::platform::recording
