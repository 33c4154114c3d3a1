#pragma once
// SCSI commands through the Linux SG_IO ioctl on a block device node. Packing
// the request header and reading the answer back are pure functions so they
// can be checked without a device; sg_io_execute() is the one system call.

#include "platform/scsi_command.h"

#include <scsi/sg.h>

#include <cstdint>
#include <span>

namespace hvx::platform::linux_sg {

// Room for fixed or descriptor-format sense data.
inline constexpr std::size_t kSenseRoom = 64;
inline constexpr std::size_t kMaxCdbLength = 16;

// Host adapter status values the kernel reports in sg_io_hdr::host_status.
enum HostStatus : std::uint16_t {
    kHostOk = 0x00,
    kHostNoConnect = 0x01,
    kHostBusBusy = 0x02,
    kHostTimeOut = 0x03,
    kHostBadTarget = 0x04,
    kHostAbort = 0x05,
    kHostError = 0x07,
    kHostReset = 0x08,
};

// Low nibble of sg_io_hdr::driver_status. kDriverSense only says sense bytes came back.
enum DriverStatus : std::uint16_t {
    kDriverOk = 0x00,
    kDriverBusy = 0x01,
    kDriverSoft = 0x02,
    kDriverMedia = 0x03,
    kDriverError = 0x04,
    kDriverInvalid = 0x05,
    kDriverTimeout = 0x06,
    kDriverHard = 0x07,
    kDriverSense = 0x08,
};

// The request header for `command`: it points at the command's CDB and data
// and at `sense`, which must outlive the call. The timeout is in milliseconds.
sg_io_hdr_t pack_header(ScsiCommand& command, std::span<std::uint8_t> sense);

// The result of a completed ioctl: transport outcome from the host and driver
// status, the SCSI status byte, the sense bytes written and the residual.
ScsiResult read_result(const sg_io_hdr_t& header);

// The result of an ioctl that failed with `error` (errno).
ScsiResult failed_call(int error);

// Runs `command` on an open block device or sg node.
ScsiResult execute(int fd, ScsiCommand& command);

}  // namespace hvx::platform::linux_sg
