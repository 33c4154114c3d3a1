/*
 * Sends a SCSI command to an open node through the SG_IO ioctl and turns the outcome into a
 * ScsiResult. execute() checks the sizes, has pack_header build the request, makes the call, and
 * then takes one of two ways: failed_call when the ioctl itself fails, read_result when it
 * completes. A completed call can still carry a transport error or a bad SCSI status. The header
 * points into the command and the sense buffer, so both must stay in place until the result is
 * read.
 */
#include "platform/linux/linux_sg_io.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <sys/ioctl.h>

namespace hvx::platform::linux_sg {

sg_io_hdr_t pack_header(ScsiCommand& command, std::span<std::uint8_t> sense) {
    sg_io_hdr_t h{};
    h.interface_id = 'S';
    // A direction without a buffer, or a buffer without a direction, is sent as a command with no
    // data; length and pointer then stay zero.
    const bool has_data = command.direction != DataDirection::None && !command.data.empty();
    h.dxfer_direction = !has_data                                   ? SG_DXFER_NONE
                        : command.direction == DataDirection::ToDevice ? SG_DXFER_TO_DEV
                                                                       : SG_DXFER_FROM_DEV;
    h.cmd_len = static_cast<unsigned char>(command.cdb.size());
    h.cmdp = command.cdb.data();
    // `mx_sb_len` is one byte wide; a span of 256 would otherwise wrap to 0 and ask for no sense
    // at all.
    h.mx_sb_len = static_cast<unsigned char>(std::min<std::size_t>(sense.size(), UCHAR_MAX));
    h.sbp = sense.data();
    if (has_data) {
        h.dxfer_len = static_cast<unsigned>(command.data.size());
        h.dxferp = command.data.data();
    }
    // A zero timeout would let the kernel pick its own; keep the caller's, capped.
    h.timeout = command.timeout_seconds >= UINT_MAX / 1000 ? UINT_MAX : command.timeout_seconds * 1000;
    return h;
}

namespace {

// The host status is judged first; the driver status matters once the host reports no error.
TransportResult transport_of(const sg_io_hdr_t& h) {
    switch (h.host_status) {
    case kHostOk:
        break;
    case kHostNoConnect:
    case kHostBadTarget:
        return TransportResult::NoDevice;
    case kHostTimeOut:
        return TransportResult::Timeout;
    default:
        return TransportResult::IoError;
    }
    // The upper bits are masked off: 0x18 counts as 0x08, kDriverSense, which is a completed
    // command.
    switch (h.driver_status & 0x0f) {
    case kDriverOk:
    case kDriverSense:
        return TransportResult::Ok;
    case kDriverTimeout:
        return TransportResult::Timeout;
    default:
        return TransportResult::IoError;
    }
}

}  // namespace

ScsiResult read_result(const sg_io_hdr_t& h) {
    ScsiResult r;
    r.transport = transport_of(h);
    if (r.transport != TransportResult::Ok)
        r.os_error = r.transport == TransportResult::Timeout ? ETIMEDOUT
                     : r.transport == TransportResult::NoDevice ? ENODEV
                                                                : EIO;
    // Copied even after a transport error, so callers check `transport` before they trust the
    // status.
    r.status = h.status;
    const std::size_t sense_bytes = std::min<std::size_t>(h.sb_len_wr, h.mx_sb_len);
    if (sense_bytes > 0 && h.sbp)
        r.sense.assign(h.sbp, h.sbp + sense_bytes);
    // The kernel's residual can be negative or exceed the buffer on odd drivers.
    r.residual = h.resid <= 0 ? 0 : std::min<std::size_t>(std::size_t(h.resid), h.dxfer_len);
    return r;
}

// Sorts errno values into transport outcomes and keeps the original in `os_error`.
ScsiResult failed_call(int error) {
    ScsiResult r;
    r.os_error = error;
    switch (error) {
    case ENOTTY:   // not a SCSI device (e.g. an MMC card slot)
    case EINVAL:
    case ENOSYS:
        r.transport = TransportResult::NotSupported;
        break;
    case ENODEV:
    case ENXIO:
    case ENOENT:
        r.transport = TransportResult::NoDevice;
        break;
    case ETIMEDOUT:
        r.transport = TransportResult::Timeout;
        break;
    default:
        r.transport = TransportResult::IoError;
        break;
    }
    return r;
}

ScsiResult execute(int fd, ScsiCommand& command) {
    // pack_header narrows both lengths without checking; the limits here keep those casts exact. A
    // refused command comes back as NotSupported with EINVAL, and the device sees nothing of it.
    if (command.cdb.empty() || command.cdb.size() > kMaxCdbLength ||
        command.data.size() > UINT_MAX)
        return failed_call(EINVAL);
    std::array<std::uint8_t, kSenseRoom> sense{};
    sg_io_hdr_t h = pack_header(command, sense);
    int rc;
    do
        rc = ::ioctl(fd, SG_IO, &h);
    while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return failed_call(errno);
    return read_result(h);
}

}  // namespace hvx::platform::linux_sg
