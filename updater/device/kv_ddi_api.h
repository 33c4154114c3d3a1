#pragma once
// The base of every device command object: it builds its command block (and
// any data to send) in the command array, says how many bytes it expects
// back, which way the data goes and how long the device may take, and keeps
// the answer for its accessors. A command whose construction failed carries
// a nonzero last error and is never sent.

#include "updater/device/kv_byte_array.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace hvx::updater {

inline constexpr std::size_t kVendorCdbLength = 16;
inline constexpr unsigned kDefaultCommandTimeout = 120;
inline constexpr unsigned kLongCommandTimeout = 600;

// Byte 0 of a vendor command block.
inline constexpr std::uint8_t kVendorRead = 0xC0;
inline constexpr std::uint8_t kVendorWrite = 0xC1;

// The sector sizes a player can have: powers of two from 512 bytes (a FAT
// boot sector and a partition table need one whole sector) to 32 KiB (the
// largest power of two a FAT boot sector's 16-bit field can state, and a
// 64 KiB transfer chunk still holds two). A device answer outside this
// range is refused before it sizes any buffer.
inline constexpr std::uint32_t kMinSectorBytes = 512;
inline constexpr std::uint32_t kMaxSectorBytes = 32768;
inline constexpr bool KvIsSectorSize(std::uint32_t bytes) {
    return bytes >= kMinSectorBytes && bytes <= kMaxSectorBytes && (bytes & (bytes - 1)) == 0;
}
// The error for a sector size outside that range ("Invalid disk geometry.").
inline constexpr int kInvalidSectorSize = -33;
// The most data one sector command carries. Transfers are cut into chunks
// of 64 KiB; this leaves room and keeps a wrong count from sizing a buffer.
inline constexpr std::size_t kMaxSectorCommandBytes = std::size_t{1} << 20;
// 0 when `count` sectors of `sectorSize` can travel in one command; else
// kInvalidSectorSize or -10 (more than kMaxSectorCommandBytes).
int KvCheckSectorTransfer(std::uint64_t count, std::uint32_t sectorSize);

class CKvDdiApi : public CKvBase {
public:
    ~CKvDdiApi() override = default;

    // Writes the command block (and payload) into the command array.
    virtual int Prepare();
    // Takes the bytes the device returned: their count becomes the response
    // length and the response array a copy of them (-1 without memory).
    virtual int ProcessResponse(std::span<const std::uint8_t> received);
    // True when the command sends data to the device.
    virtual bool IsWrite() const = 0;

    // Command block and payload, back to back.
    CKvByteArray& CommandArray() { return command_; }
    const CKvByteArray& CommandArray() const { return command_; }
    std::span<const std::uint8_t> Cdb() const { return command_.Bytes().first(cdbLength_); }
    std::span<const std::uint8_t> Payload() const { return command_.Bytes().subspan(cdbLength_); }
    // The answer as received (empty until one arrived).
    const CKvByteArray& ResponseArray() const { return response_; }

    std::size_t CdbLength() const { return cdbLength_; }
    std::size_t ResponseLength() const { return responseLength_; }
    std::size_t DataOutLength() const { return dataOutLength_; }
    unsigned Timeout() const { return timeout_; }

protected:
    // The command array is zero-filled, CDB length + data-out length bytes;
    // its allocation failure leaves -1 as the last error.
    CKvDdiApi(std::string objectName, std::size_t cdbLength, std::size_t responseLength,
              std::size_t dataOutLength, unsigned timeout = kDefaultCommandTimeout);

    // The command block bytes of this command, written by Prepare after the
    // block was cleared (the payload area is left alone).
    virtual void BuildCdb(CKvByteArray& command) const = 0;
    // Writes a vendor block's class and command bytes.
    static void PutVendorHeader(CKvByteArray& command, std::uint8_t directionClass, std::uint8_t code);

    // 0 when the answer holds `count` bytes from `index`, else -3.
    int NeedResponse(std::size_t index, std::size_t count) const;
    // Copies the first `expected` bytes of the answer (sectors or blocks)
    // into `out`, at most out's size. A shorter answer is -3: the sectors
    // it lacks must not pass for what `out` held before.
    int CopySectors(std::size_t expected, CKvByteArray& out) const;

    void SetResponseLength(std::size_t length) { responseLength_ = length; }

private:
    CKvByteArray command_;
    CKvByteArray response_;
    std::size_t cdbLength_;
    std::size_t responseLength_;
    std::size_t dataOutLength_;
    unsigned timeout_;
};

// Commands that read from the device.
class CKvDdiReadApi : public CKvDdiApi {
public:
    bool IsWrite() const override { return false; }

protected:
    using CKvDdiApi::CKvDdiApi;
};

// Commands that change the device (with or without data to send).
class CKvDdiWriteApi : public CKvDdiApi {
public:
    bool IsWrite() const override { return true; }

protected:
    using CKvDdiApi::CKvDdiApi;
};

}  // namespace hvx::updater
