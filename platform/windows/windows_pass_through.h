#pragma once
// SCSI commands through IOCTL_SCSI_PASS_THROUGH_DIRECT on a volume or disk
// handle. The request block (the system's pass-through header followed by
// the sense buffer) is packed and read back by pure functions, so the layout
// and the sense handling are checked without a device; execute() is the one
// system call.

#include "platform/scsi_command.h"

#include <cstdint>
#include <span>
#include <windows.h>
#include <ntddscsi.h>

namespace hvx::platform::windows_spt {

// Room for fixed-format sense data with its additional bytes.
inline constexpr std::size_t kSenseRoom = 32;
inline constexpr std::size_t kMaxCdbLength = 16;

struct Request {
    SCSI_PASS_THROUGH_DIRECT header;
    ULONG align;  // keeps the sense buffer off the header's padding
    UCHAR sense[kSenseRoom];
};

// The request for `command` with its data phase in `buffer` (which the
// caller aligns for the adapter and keeps alive during the call). False when
// the command cannot be expressed: no CDB or a longer one than 16 bytes, a
// data phase larger than the header can name.
bool pack_request(const ScsiCommand& command, std::span<std::uint8_t> buffer, Request& out);

// The outcome of a call that returned: the SCSI status, the sense bytes the
// driver wrote (trimmed to what the sense data says it holds) and the bytes
// of the data phase that were not moved.
ScsiResult read_result(const Request& request, std::size_t requested);

// The outcome of a call that failed with the Win32 `error`.
ScsiResult failed_call(unsigned long error);

// Runs `command` on an open handle (read and write access). The data phase
// goes through a page-aligned copy, so any buffer alignment the adapter
// needs is met; after a read only the bytes the device sent are copied back.
ScsiResult execute(HANDLE handle, ScsiCommand& command);

}  // namespace hvx::platform::windows_spt
