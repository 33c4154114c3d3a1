/*
 * Builds standard SCSI command blocks of 6 or 10 bytes and decodes their answers. There is no
 * vendor header here: each BuildCdb sets the operation code in byte 0 and then just the operand
 * fields it uses. Block transfers are checked and sized in the constructor, which records a
 * refusal as the last error, and write data goes into the command array right behind the command
 * block. The getters read the stored answer, so they belong after the exchange.
 */
#include "updater/device/kv_ddi_api_standard.h"

#include <algorithm>

namespace hvx::updater {

namespace {

// Copies into a temporary so that an error leaves out unchanged. Padding is kept: a two-letter id
// in an 8-byte field comes back as 8 characters, trailing spaces included.
int text_field(const CKvByteArray& answer, std::size_t index, std::size_t length, std::string& out) {
    std::string text(length, '\0');
    if (int err = answer.CopyTo(index, reinterpret_cast<std::uint8_t*>(text.data()), length); err != 0)
        return err;
    out = std::move(text);
    return 0;
}

// The bytes of `count` blocks, or 0 when they cannot travel in one command.
std::size_t blocks_bytes(std::uint16_t count, std::uint32_t blockSize) {
    return KvCheckSectorTransfer(count, blockSize) == 0 ? static_cast<std::size_t>(count) * blockSize : 0;
}

}  // namespace

CKvScsiInquiry::CKvScsiInquiry() : CKvDdiReadApi("CKvScsiInquiry", 6, kInquiryLength, 0) {}

void CKvScsiInquiry::BuildCdb(CKvByteArray& command) const {
    command.SetByte(0, 0x12);
    command.SetByte(4, static_cast<std::uint8_t>(kInquiryLength));
}

int CKvScsiInquiry::GetInquiry(CKvByteArray& out) const {
    if (out.SetSize(ResponseArray().GetSize()) != 0)
        return -1;
    return ResponseArray().CopyTo(0, out.GetData(), out.GetSize());
}

int CKvScsiInquiry::GetPeripheralType(std::uint8_t& out) const {
    std::uint8_t byte0 = 0;
    if (int err = ResponseArray().GetByte(0, byte0); err != 0)
        return err;
    // The upper three bits hold the peripheral qualifier and are dropped, so 0x25 gives 5.
    out = byte0 & 0x1F;
    return 0;
}

int CKvScsiInquiry::GetVendorId(std::string& out) const { return text_field(ResponseArray(), 8, 8, out); }

int CKvScsiInquiry::GetProductId(std::string& out) const { return text_field(ResponseArray(), 16, 16, out); }

CKvReadCapacity::CKvReadCapacity() : CKvDdiReadApi("CKvReadCapacity", 10, 8, 0) {}

void CKvReadCapacity::BuildCdb(CKvByteArray& command) const { command.SetByte(0, 0x25); }

// This is the address of the last block, not the number of blocks: 999 with 512-byte blocks means
// 1000 blocks, or 512000 bytes.
int CKvReadCapacity::GetLastBlock(std::uint32_t& out) const { return ResponseArray().GetU32(0, out); }

int CKvReadCapacity::GetBlockSize(std::uint32_t& out) const { return ResponseArray().GetU32(4, out); }

CKvRead::CKvRead(std::uint32_t block, std::uint16_t count, std::uint32_t blockSize)
    : CKvDdiReadApi("CKvRead", 10, blocks_bytes(count, blockSize), 0),
      block_(block),
      count_(count),
      blockSize_(blockSize) {
    if (int err = KvCheckSectorTransfer(count, blockSize); err && GetLastError() == 0)
        SetLastError(err);
}

void CKvRead::BuildCdb(CKvByteArray& command) const {
    command.SetByte(0, 0x28);
    // The block address takes bytes 2 to 5 and the count bytes 7 and 8; byte 6 between them is not
    // written.
    command.SetU32(2, block_);
    command.SetU16(7, count_);
}

int CKvRead::GetBlocks(CKvByteArray& out) const { return CopySectors(std::size_t{count_} * blockSize_, out); }

CKvWrite::CKvWrite(std::uint32_t block, std::uint16_t count, std::uint32_t blockSize,
                   std::span<const std::uint8_t> data)
    : CKvDdiWriteApi("CKvWrite", 10, 0, blocks_bytes(count, blockSize)), block_(block), count_(count) {
    if (int err = KvCheckSectorTransfer(count, blockSize); err && GetLastError() == 0)
        SetLastError(err);
    if (GetLastError() == 0 && !data.empty())
        SetData(data);
}

int CKvWrite::SetData(std::span<const std::uint8_t> data) {
    if (data.size() > DataOutLength())
        return Fail(-10);
    CKvByteArray& command = CommandArray();
    // Zeroes everything behind the command block before copying, so nothing from an earlier call
    // remains. One 512-byte block given 500 bytes ends in 12 zero bytes.
    std::fill(command.GetData() + CdbLength(), command.GetData() + command.GetSize(), std::uint8_t{0});
    return command.CopyFrom(CdbLength(), data);
}

void CKvWrite::BuildCdb(CKvByteArray& command) const {
    command.SetByte(0, 0x2A);
    command.SetU32(2, block_);
    command.SetU16(7, count_);
}

}  // namespace hvx::updater
