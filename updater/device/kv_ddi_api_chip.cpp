/*
 * Builds vendor command blocks that carry at most one operand, and decodes the short answers some
 * of them bring. Each constructor tells the base class how long the answer is; the payload length
 * is zero throughout because nothing here sends data. BuildCdb then writes a read or write header
 * with the command's code and puts the operand, if there is one, from byte 2 on. The getters
 * decode ResponseArray, so apart from a forced ROM revision they depend on the command having been
 * answered first.
 */
#include "updater/device/kv_ddi_api_chip.h"

#include "updater/app/kv_cmd_line.h"

namespace hvx::updater {

CKvGetProtocolVersion::CKvGetProtocolVersion() : CKvDdiReadApi("CKvGetProtocolVersion", kVendorCdbLength, 2, 0) {}

void CKvGetProtocolVersion::BuildCdb(CKvByteArray& command) const { PutVendorHeader(command, kVendorRead, 0x00); }

int CKvGetProtocolVersion::GetMajor(std::uint8_t& out) const { return ResponseArray().GetByte(0, out); }

int CKvGetProtocolVersion::GetMinor(std::uint8_t& out) const { return ResponseArray().GetByte(1, out); }

CKvGetChipMajorRevId::CKvGetChipMajorRevId() : CKvDdiReadApi("CKvGetChipMajorRevId", kVendorCdbLength, 2, 0) {}

void CKvGetChipMajorRevId::BuildCdb(CKvByteArray& command) const { PutVendorHeader(command, kVendorRead, 0x30); }

int CKvGetChipMajorRevId::GetChipMajorRevId(std::uint16_t& out) const { return ResponseArray().GetU16(0, out); }

CKvGetROMRevId::CKvGetROMRevId() : CKvDdiReadApi("CKvGetROMRevId", kVendorCdbLength, 2, 0) {}

void CKvGetROMRevId::BuildCdb(CKvByteArray& command) const { PutVendorHeader(command, kVendorRead, 0x37); }

int CKvGetROMRevId::GetROMRevId(std::uint16_t& out) const {
    // Zero means that no revision is forced, so zero itself cannot be forced. The answer is not
    // consulted on this path, so the forced value comes back even if the command was not sent.
    if (std::uint16_t forced = ForcedRomRevision(); forced != 0) {
        out = forced;
        return 0;
    }
    return ResponseArray().GetU16(0, out);
}

// The answer length is chosen from the parameter because the base class is constructed before
// type_ is set.
CKvGetDeviceProperties::CKvGetDeviceProperties(std::uint8_t type, std::string objectName)
    : CKvDdiReadApi(std::move(objectName), kVendorCdbLength, type <= 1 ? 4 : 0, 0), type_(type) {}

void CKvGetDeviceProperties::BuildCdb(CKvByteArray& command) const {
    PutVendorHeader(command, kVendorRead, 0x45);
    command.SetByte(2, type_);
}

// An answer of 01 02 00 00 gives 0x00000201, which is 513.
int CKvGetDeviceProperties::GetValue(std::uint32_t& out) const { return ResponseArray().GetU32Le(0, out); }

// Reading the number takes two commands: type 0 yields the length through GetLength, and that
// length is passed to a second command of type 1. With a reported length of 16, type 1 expects 16
// bytes; with the default of 0 it expects none.
CKvGetChipSerialNumber::CKvGetChipSerialNumber(std::uint8_t type, std::size_t length)
    : CKvDdiReadApi("CKvGetChipSerialNumber", kVendorCdbLength, type == 0 ? 2 : type == 1 ? length : 0, 0),
      type_(type) {
    if (type > 1)
        SetLastError(-8);
}

void CKvGetChipSerialNumber::BuildCdb(CKvByteArray& command) const {
    PutVendorHeader(command, kVendorRead, 0x32);
    command.SetByte(2, type_);
}

int CKvGetChipSerialNumber::GetLength(std::uint16_t& out) const {
    if (type_ != 0)
        return -8;
    return ResponseArray().GetU16(0, out);
}

int CKvGetChipSerialNumber::GetSerialNumber(CKvByteArray& out) const {
    if (type_ != 1)
        return -8;
    // The copy below takes its length from out, so out has to be resized first.
    if (out.SetSize(ResponseArray().GetSize()) != 0)
        return -1;
    return ResponseArray().CopyTo(0, out.GetData(), out.GetSize());
}

CKvGetJanusStatus::CKvGetJanusStatus() : CKvDdiReadApi("CKvGetJanusStatus", kVendorCdbLength, 1, 0) {}

void CKvGetJanusStatus::BuildCdb(CKvByteArray& command) const { PutVendorHeader(command, kVendorRead, 0x40); }

int CKvGetJanusStatus::GetStatus(bool& out) const { return ResponseArray().GetFlag(0, out); }

CKvChipReset::CKvChipReset() : CKvDdiWriteApi("CKvChipReset", kVendorCdbLength, 0, 0) {}

void CKvChipReset::BuildCdb(CKvByteArray& command) const { PutVendorHeader(command, kVendorWrite, 0x31); }

CKvInitializeJanus::CKvInitializeJanus()
    : CKvDdiWriteApi("CKvInitializeJanus", kVendorCdbLength, 0, 0, kLongCommandTimeout) {}

void CKvInitializeJanus::BuildCdb(CKvByteArray& command) const { PutVendorHeader(command, kVendorWrite, 0x41); }

CKvResetToRecovery::CKvResetToRecovery() : CKvDdiWriteApi("CKvResetToRecovery", kVendorCdbLength, 0, 0) {}

void CKvResetToRecovery::BuildCdb(CKvByteArray& command) const { PutVendorHeader(command, kVendorWrite, 0x42); }

CKvInitializeDataStore::CKvInitializeDataStore(std::uint8_t store)
    : CKvDdiWriteApi("CKvInitializeDataStore", kVendorCdbLength, 0, 0, kLongCommandTimeout), store_(store) {}

void CKvInitializeDataStore::BuildCdb(CKvByteArray& command) const {
    PutVendorHeader(command, kVendorWrite, 0x43);
    command.SetByte(2, store_);
}

CKvResetToUpdater::CKvResetToUpdater(std::uint32_t value)
    : CKvDdiWriteApi("CKvResetToUpdater", kVendorCdbLength, 0, 0), value_(value) {}

void CKvResetToUpdater::BuildCdb(CKvByteArray& command) const {
    PutVendorHeader(command, kVendorWrite, 0x44);
    // The 32-bit value fills bytes 2 to 5 of the command block.
    command.SetU32(2, value_);
}

}  // namespace hvx::updater
