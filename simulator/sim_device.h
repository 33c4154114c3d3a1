#pragma once
// The device side of a virtual USB mass-storage device: it receives command
// blocks as a real device would and answers with status, data and sense.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hvx::sim {

struct ScsiReply {
    std::uint8_t status = 0;              // 0 GOOD, 2 CHECK CONDITION
    std::vector<std::uint8_t> data;       // data-in phase (device to host)
    std::vector<std::uint8_t> sense;      // fixed-format sense data on CHECK CONDITION
    // The device left the bus instead of answering: a host sees the command
    // fail in its transport, as with a pulled cable (status and sense then
    // only say that nothing was done).
    bool lost = false;
};

// Where the volume a drive letter opens sits on the device's disk: a disk
// with a partition table shows its first partition there, as a system would.
struct VolumeExtent {
    std::uint64_t first_sector = 0;
    std::uint64_t sectors = 0;
};

struct MediumSize {
    std::uint64_t sectors = 0;
    std::uint32_t sector_bytes = 512;
};

class SimDevice {
public:
    virtual ~SimDevice() = default;
    // data_out: bytes the host sends; data_in_length: room the host gave for an answer.
    virtual ScsiReply execute(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out,
                              std::size_t data_in_length) = 0;
    // Empty when no medium is inserted.
    virtual std::optional<MediumSize> medium() const = 0;
    // Host folder holding the medium's files, when it is mounted.
    virtual std::optional<std::filesystem::path> mounted_folder() const = 0;
    // False once the device has been unplugged: a host still holding it should
    // see the commands fail in the transport, as with a pulled USB cable.
    virtual bool present() const { return true; }
    // The volume behind the device's drive letter; empty when the device
    // shows no volume (the whole medium is then its only view).
    virtual std::optional<VolumeExtent> volume_extent() const { return std::nullopt; }
};

// Fixed-format sense data (response code 0x70) for CHECK CONDITION answers.
std::vector<std::uint8_t> fixed_sense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq);
// Standard INQUIRY data of `length` bytes (at least 36) for a removable
// direct-access device: vendor (8 bytes, padded with `vendor_pad`), product
// (16) and revision (4), both padded with blanks.
std::vector<std::uint8_t> standard_inquiry(std::size_t length, const std::string& vendor, std::uint8_t vendor_pad,
                                           const std::string& product, const std::string& revision);

ScsiReply check_condition(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq);
// ILLEGAL REQUEST with a sense-key-specific field pointer naming the offending
// byte (and bit, 0..7, when one bit is at fault) of the command block
// (INVALID FIELD IN CDB) or of the parameter list (INVALID FIELD IN PARAMETER LIST).
ScsiReply invalid_field(bool in_cdb, std::uint16_t byte, int bit = -1);

constexpr std::uint8_t kSenseIllegalRequest = 0x05;
constexpr std::uint8_t kAscInvalidOpcode = 0x20;
constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;
constexpr std::uint8_t kSenseNotReady = 0x02;
constexpr std::uint8_t kAscMediumNotPresent = 0x3A;
constexpr std::uint8_t kAscParameterListLength = 0x1A;
constexpr std::uint8_t kAscInvalidFieldInParameterList = 0x26;
constexpr std::uint8_t kSenseMediumError = 0x03;
constexpr std::uint8_t kAscWriteError = 0x0C;
constexpr std::uint8_t kAscUnrecoveredReadError = 0x11;

}  // namespace hvx::sim
