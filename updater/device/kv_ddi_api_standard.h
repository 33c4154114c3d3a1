#pragma once
// The standard SCSI commands the updater sends: INQUIRY, READ CAPACITY(10),
// READ(10) and WRITE(10).

#include "updater/device/kv_ddi_api.h"

#include <cstdint>
#include <span>
#include <string>

namespace hvx::updater {

inline constexpr std::size_t kInquiryLength = 96;

class CKvScsiInquiry : public CKvDdiReadApi {
public:
    CKvScsiInquiry();
    // Copies the inquiry bytes received into `out`.
    int GetInquiry(CKvByteArray& out) const;
    // Byte 0, low five bits (0 = direct-access block device).
    int GetPeripheralType(std::uint8_t& out) const;
    int GetVendorId(std::string& out) const;   // bytes 8-15
    int GetProductId(std::string& out) const;  // bytes 16-31

protected:
    void BuildCdb(CKvByteArray& command) const override;
};

class CKvReadCapacity : public CKvDdiReadApi {
public:
    CKvReadCapacity();
    int GetLastBlock(std::uint32_t& out) const;
    int GetBlockSize(std::uint32_t& out) const;

protected:
    void BuildCdb(CKvByteArray& command) const override;
};

class CKvRead : public CKvDdiReadApi {
public:
    // A block size outside the sector sizes a player can have, or more than
    // one command carries, fails construction (KvCheckSectorTransfer).
    CKvRead(std::uint32_t block, std::uint16_t count, std::uint32_t blockSize);
    // Copies the blocks read into `out` (at most out's size bytes); -3 when
    // the answer is shorter than the blocks asked for.
    int GetBlocks(CKvByteArray& out) const;

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint32_t block_;
    std::uint16_t count_;
    std::uint32_t blockSize_;
};

// Data longer than count × block size gives -10; the command is then not to
// be sent. Shorter data leaves zero bytes behind it.
class CKvWrite : public CKvDdiWriteApi {
public:
    CKvWrite(std::uint32_t block, std::uint16_t count, std::uint32_t blockSize,
             std::span<const std::uint8_t> data = {});
    int SetData(std::span<const std::uint8_t> data);

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint32_t block_;
    std::uint16_t count_;
};

}  // namespace hvx::updater
