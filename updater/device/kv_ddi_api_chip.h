#pragma once
// Vendor commands about the chip and the firmware running on it: protocol
// version, revisions, serial number, device properties, Janus status, and
// the resets and initialisations that take no data.

#include "updater/device/kv_ddi_api.h"

#include <cstdint>

namespace hvx::updater {

class CKvGetProtocolVersion : public CKvDdiReadApi {
public:
    CKvGetProtocolVersion();
    int GetMajor(std::uint8_t& out) const;
    int GetMinor(std::uint8_t& out) const;

protected:
    void BuildCdb(CKvByteArray& command) const override;
};

class CKvGetChipMajorRevId : public CKvDdiReadApi {
public:
    CKvGetChipMajorRevId();
    int GetChipMajorRevId(std::uint16_t& out) const;

protected:
    void BuildCdb(CKvByteArray& command) const override;
};

// With a forced ROM revision set (see ForcedRomRevision), that value is the
// result whatever the device answered.
class CKvGetROMRevId : public CKvDdiReadApi {
public:
    CKvGetROMRevId();
    int GetROMRevId(std::uint16_t& out) const;

protected:
    void BuildCdb(CKvByteArray& command) const override;
};

// Types 0 and 1 answer a 32-bit value, least significant byte first; other
// types expect no answer.
class CKvGetDeviceProperties : public CKvDdiReadApi {
public:
    explicit CKvGetDeviceProperties(std::uint8_t type, std::string objectName = "CKvGetDeviceProperties");
    std::uint8_t Type() const { return type_; }
    int GetValue(std::uint32_t& out) const;

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint8_t type_;
};

// Type 0 answers the serial number's length, type 1 the serial number itself
// (`length` bytes); other types fail construction with -8.
class CKvGetChipSerialNumber : public CKvDdiReadApi {
public:
    CKvGetChipSerialNumber(std::uint8_t type, std::size_t length = 0);
    std::uint8_t Type() const { return type_; }
    int GetLength(std::uint16_t& out) const;
    // Copies the serial number bytes into `out`, sized to the answer.
    int GetSerialNumber(CKvByteArray& out) const;

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint8_t type_;
};

class CKvGetJanusStatus : public CKvDdiReadApi {
public:
    CKvGetJanusStatus();
    int GetStatus(bool& out) const;

protected:
    void BuildCdb(CKvByteArray& command) const override;
};

class CKvChipReset : public CKvDdiWriteApi {
public:
    CKvChipReset();

protected:
    void BuildCdb(CKvByteArray& command) const override;
};

class CKvInitializeJanus : public CKvDdiWriteApi {
public:
    CKvInitializeJanus();

protected:
    void BuildCdb(CKvByteArray& command) const override;
};

class CKvResetToRecovery : public CKvDdiWriteApi {
public:
    CKvResetToRecovery();

protected:
    void BuildCdb(CKvByteArray& command) const override;
};

class CKvInitializeDataStore : public CKvDdiWriteApi {
public:
    explicit CKvInitializeDataStore(std::uint8_t store);

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint8_t store_;
};

class CKvResetToUpdater : public CKvDdiWriteApi {
public:
    explicit CKvResetToUpdater(std::uint32_t value = 0);

protected:
    void BuildCdb(CKvByteArray& command) const override;

private:
    std::uint32_t value_;
};

}  // namespace hvx::updater
