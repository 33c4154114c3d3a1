/*
 * Builds command blocks, keeps the answers and checks lengths for the commands derived from it.
 * Block and payload share one array, and Prepare rewrites only the block, so a payload already
 * placed survives it. ProcessResponse stores the answer that NeedResponse and CopySectors later
 * measure against.
 */
#include "updater/device/kv_ddi_api.h"

#include <algorithm>

namespace hvx::updater {

CKvDdiApi::CKvDdiApi(std::string objectName, std::size_t cdbLength, std::size_t responseLength,
                     std::size_t dataOutLength, unsigned timeout)
    : CKvBase(std::move(objectName)),
      command_(cdbLength + dataOutLength),
      cdbLength_(cdbLength),
      responseLength_(responseLength),
      dataOutLength_(dataOutLength),
      timeout_(timeout) {
    if (command_.GetLastError() != 0)
        SetLastError(-1);
}

int CKvDdiApi::Prepare() {
    // After a failed allocation the array is empty, and the fill below would write past its end.
    if (command_.GetSize() < cdbLength_)
        return Fail(-1);
    std::fill_n(command_.GetData(), cdbLength_, std::uint8_t{0});
    BuildCdb(command_);
    return 0;
}

int CKvDdiApi::ProcessResponse(std::span<const std::uint8_t> received) {
    CKvByteArray copy(received.size());
    if (copy.GetLastError() != 0)
        return Fail(-1);
    copy.CopyFrom(0, received);
    // Replaced only once the copy exists, so a failed allocation leaves the former answer and
    // length.
    response_ = std::move(copy);
    responseLength_ = received.size();
    return 0;
}

void CKvDdiApi::PutVendorHeader(CKvByteArray& command, std::uint8_t directionClass, std::uint8_t code) {
    command.SetByte(0, directionClass);
    command.SetByte(1, code);
}

int CKvDdiApi::NeedResponse(std::size_t index, std::size_t count) const {
    std::size_t size = response_.GetSize();
    return index <= size && count <= size - index ? 0 : -3;
}

int CKvDdiApi::CopySectors(std::size_t expected, CKvByteArray& out) const {
    if (response_.GetSize() < expected)
        return -3;
    return response_.CopyTo(0, out.GetData(), std::min(expected, out.GetSize()));
}

int KvCheckSectorTransfer(std::uint64_t count, std::uint32_t sectorSize) {
    if (!KvIsSectorSize(sectorSize))
        return kInvalidSectorSize;
    // Dividing the limit avoids an overflow in count * sectorSize, and the check above rules out a
    // zero divisor. At 512 bytes, 2048 sectors pass and 2049 give -10.
    if (count > kMaxSectorCommandBytes / sectorSize)
        return -10;
    return 0;
}

}  // namespace hvx::updater
