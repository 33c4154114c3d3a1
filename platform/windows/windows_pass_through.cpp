/*
 * Sends one SCSI command to an open device handle and turns the outcome into a ScsiResult.
 * execute() makes a page-aligned buffer, lets pack_request() fill the header that points to it,
 * copies outgoing data in and issues the control call. Then one of two paths applies:
 * read_result() when the call returned, even if the device reported an error status, or
 * failed_call() when the call itself failed and only a Win32 error is known.
 */
#include "platform/windows/windows_pass_through.h"

#include "platform/windows/windows_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hvx::platform::windows_spt {

namespace {

// "A device which does not exist was specified."; the toolchain's headers lack it.
constexpr unsigned long kErrorNoSuchDevice = 433;

// Bytes of valid sense data as the data itself describes them: fixed and
// descriptor formats both keep the additional length in byte 7.
std::size_t described_sense_length(const UCHAR* sense, std::size_t available) {
    if (available == 0)
        return 0;
    // The top bit of byte 0 is a flag and not part of the response code, so 0xF0 is handled as
    // 0x70.
    const std::uint8_t code = sense[0] & 0x7F;
    if (code < 0x70 || code > 0x73)
        return 0;
    // Too short to contain byte 7, so whatever arrived is kept.
    if (available < 8)
        return available;
    // With 32 bytes available, a byte 7 of 10 gives 18 bytes, while 40 would give 48 and is cut to
    // 32.
    return std::min<std::size_t>(available, 8 + std::size_t(sense[7]));
}

// VirtualAlloc returns page-aligned, zeroed memory. Size 0 allocates nothing and still counts as
// ok(). Copying is disabled because two owners would release the same pages twice.
class AlignedBuffer {
public:
    explicit AlignedBuffer(std::size_t size)
        : size_(size), data_(size ? static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE,
                                                                              PAGE_READWRITE))
                                  : nullptr) {}
    ~AlignedBuffer() {
        if (data_)
            ::VirtualFree(data_, 0, MEM_RELEASE);
    }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    bool ok() const { return size_ == 0 || data_; }
    std::span<std::uint8_t> span() { return {data_, size_}; }

private:
    std::size_t size_;
    std::uint8_t* data_;
};

}  // namespace

bool pack_request(const ScsiCommand& command, std::span<std::uint8_t> buffer, Request& out) {
    // Also clears the sense buffer: if the driver writes none, its first byte stays 0 and
    // described_sense_length() gives 0.
    std::memset(&out, 0, sizeof out);
    if (command.cdb.empty() || command.cdb.size() > kMaxCdbLength || buffer.size() > 0xFFFFFFFFu)
        return false;
    // A direction with an empty buffer is sent as a command without a data phase.
    const bool has_data = command.direction != DataDirection::None && !buffer.empty();
    out.header.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    out.header.CdbLength = UCHAR(command.cdb.size());
    out.header.SenseInfoLength = UCHAR(kSenseRoom);
    // The driver finds the sense buffer by this offset from the start of the request, so it must
    // follow any change to the struct's layout.
    out.header.SenseInfoOffset = ULONG(offsetof(Request, sense));
    out.header.DataIn = !has_data                                       ? SCSI_IOCTL_DATA_UNSPECIFIED
                        : command.direction == DataDirection::FromDevice ? SCSI_IOCTL_DATA_IN
                                                                          : SCSI_IOCTL_DATA_OUT;
    out.header.DataTransferLength = has_data ? ULONG(buffer.size()) : 0;
    out.header.DataBuffer = has_data ? buffer.data() : nullptr;
    // Zero would be no time limit at all for some port drivers.
    out.header.TimeOutValue = command.timeout_seconds ? ULONG(command.timeout_seconds) : 1;
    std::memcpy(out.header.Cdb, command.cdb.data(), command.cdb.size());
    return true;
}

ScsiResult read_result(const Request& request, std::size_t requested) {
    ScsiResult r;
    r.transport = TransportResult::Ok;
    r.status = request.header.ScsiStatus;
    // Port drivers report the sense bytes they wrote in SenseInfoLength; some
    // leave the requested size there, so the sense data's own length decides.
    std::size_t written = std::min<std::size_t>(request.header.SenseInfoLength, kSenseRoom);
    if (r.status != kStatusGood) {
        std::size_t length = described_sense_length(request.sense, written);
        r.sense.assign(request.sense, request.sense + length);
    }
    const std::size_t moved = request.header.DataTransferLength;
    // The driver puts the count it really moved into DataTransferLength. For 512 bytes requested
    // and 36 moved the residual is 476; a count above the request gives 0 instead of wrapping
    // around.
    r.residual = moved >= requested ? 0 : requested - moved;
    return r;
}

ScsiResult failed_call(unsigned long error) {
    ScsiResult r;
    r.os_error = windows::errno_from_win32(error);
    switch (error) {
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
        r.transport = TransportResult::NotSupported;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case kErrorNoSuchDevice:
    case ERROR_DEVICE_REMOVED:
        r.transport = TransportResult::NoDevice;
        break;
    case ERROR_SEM_TIMEOUT:
    case ERROR_TIMEOUT:
        r.transport = TransportResult::Timeout;
        // Replaces the mapped value, so both timeout errors give the same errno.
        r.os_error = ETIMEDOUT;
        break;
    default:
        r.transport = TransportResult::IoError;
        break;
    }
    return r;
}

ScsiResult execute(HANDLE handle, ScsiCommand& command) {
    // Must stay the same condition as in pack_request(), which sees only the bounce buffer: it is
    // empty exactly when there is no data phase.
    const bool has_data = command.direction != DataDirection::None && !command.data.empty();
    AlignedBuffer bounce(has_data ? command.data.size() : 0);
    if (!bounce.ok())
        return failed_call(ERROR_NOT_ENOUGH_MEMORY);
    Request request;
    if (!pack_request(command, bounce.span(), request))
        return failed_call(ERROR_INVALID_PARAMETER);
    // The header already points at the bounce buffer, so filling it after packing is enough, as
    // long as it happens before the call.
    if (has_data && command.direction == DataDirection::ToDevice)
        std::memcpy(bounce.span().data(), command.data.data(), command.data.size());
    DWORD returned = 0;
    // Success here means only that the request was carried out; the device's verdict is the SCSI
    // status inside it.
    if (!::DeviceIoControl(handle, IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request, &request, sizeof request,
                           &returned, nullptr))
        return failed_call(::GetLastError());
    const std::size_t requested = has_data ? command.data.size() : 0;
    ScsiResult result = read_result(request, requested);
    // The residual never exceeds `requested`, so the length cannot wrap. In the example of 36
    // bytes out of 512, the other 476 bytes of the caller's buffer keep their old contents.
    if (has_data && command.direction == DataDirection::FromDevice)
        std::memcpy(command.data.data(), bounce.span().data(), requested - result.residual);
    return result;
}

}  // namespace hvx::platform::windows_spt
