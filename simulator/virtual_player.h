#pragma once
// A virtual portable player on the USB bus as a mass-storage device, running
// either its normal firmware ("hostlink" mode) or the updater firmware
// ("updater" mode, which identifies as "_Generic" / "MSC Recovery    ").
//
// It answers the standard disk commands on its first data drive (the disk a
// host mounts) and the vendor command set that reads and changes its chip,
// media and logical drives. The media is a sparse image file in the device
// folder; everything else it remembers is its state file there. Failed vendor
// commands end in CHECK CONDITION with sense key 9 and the firmware's error
// code in sense bytes 12-13. A reset command makes it leave the bus: its
// description moves back into its folder, its media and state stay.

#include "simulator/atomic_file.h"
#include "simulator/device_description.h"
#include "simulator/media_image.h"
#include "simulator/player_state.h"
#include "simulator/sim_device.h"

#include <mutex>
#include <optional>

namespace hvx::sim {

// Fault modes, set as description values: "fault_short_read" = "yes" makes
// drive sector reads answer half the bytes asked for (with good status);
// "fault_sector_size" = a number makes drive info type 0 report it.
inline constexpr const char* kFaultShortRead = "fault_short_read";
inline constexpr const char* kFaultSectorSize = "fault_sector_size";

class VirtualPlayer : public SimDevice {
public:
    // device_folder: the device's backing folder ("<name>.d").
    VirtualPlayer(DeviceDescription description, std::filesystem::path device_folder);

    ScsiReply execute(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out,
                      std::size_t data_in_length) override;
    // The first data drive, as the disk the host sees; empty when none is allocated.
    std::optional<MediumSize> medium() const override;
    std::optional<std::filesystem::path> mounted_folder() const override { return std::nullopt; }
    bool present() const override;
    // The first partition of the data drive's partition table; empty without one.
    std::optional<VolumeExtent> volume_extent() const override;

    bool updater_mode() const;
    // The 96 bytes of standard INQUIRY data this player reports.
    std::vector<std::uint8_t> inquiry_data() const;

    std::optional<PlayerState> state(std::string* error = nullptr) const;
    std::filesystem::path state_file() const { return folder_ / kPlayerStateFile; }
    std::filesystem::path image_file() const { return folder_ / kMediaImageFile; }

private:
    ScsiReply inquiry(const std::vector<std::uint8_t>& cdb, std::size_t data_in_length) const;
    ScsiReply disk_command(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out,
                           std::size_t data_in_length);
    ScsiReply vendor_command(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out,
                             std::size_t data_in_length);
    ScsiReply vendor_read(PlayerState& s, const std::vector<std::uint8_t>& cdb, std::size_t data_in_length);
    ScsiReply vendor_write(PlayerState& s, const std::vector<std::uint8_t>& cdb,
                           const std::vector<std::uint8_t>& data_out);
    ScsiReply media_info(const PlayerState& s, std::uint8_t type, std::size_t data_in_length) const;
    ScsiReply drive_info(const PlayerState& s, const PlayerDrive& d, std::uint8_t type,
                         std::size_t data_in_length) const;
    ScsiReply read_drive_sectors(const PlayerState& s, const std::vector<std::uint8_t>& cdb,
                                 std::size_t data_in_length);
    ScsiReply write_drive_sectors(const PlayerState& s, const std::vector<std::uint8_t>& cdb,
                                  const std::vector<std::uint8_t>& data_out);
    ScsiReply allocate(PlayerState& s, const std::vector<std::uint8_t>& cdb,
                       const std::vector<std::uint8_t>& data_out);
    ScsiReply save(const PlayerState& s);
    // The description's value for a fault mode; empty when it is not set.
    std::string fault(const char* key) const;
    ScsiReply leave_bus(PlayerState& s, const char* reset);

    // The plugged description as present() last read it, and that file's
    // stamp just before: the host asks present() right before each command,
    // and the command uses this read instead of its own while the file is
    // unchanged. Taken by the command, so it serves one command at most.
    struct DescriptionRead {
        DeviceDescription description;
        FileStamp stamp;
    };
    std::optional<DescriptionRead> take_description_read() const;

    // The state as last parsed, and its file's stamp just before: every
    // command needs the state and the file changes far less often, so it is
    // parsed again only when the stamp differs. Dropped when this player
    // saves, so a save by anyone is read back from the file.
    struct StateRead {
        PlayerState state;
        FileStamp stamp;
    };
    mutable std::optional<StateRead> state_read_;  // under read_mutex_

    DeviceDescription description_;
    std::filesystem::path folder_;
    mutable std::mutex read_mutex_;
    mutable std::optional<DescriptionRead> last_read_;
    mutable MediaImage image_;  // const queries read the data drive too
};

// A player's description as it leaves the factory in either mode: the
// identity a host searches for, and the USB ids of that firmware.
DeviceDescription player_description(bool updater_mode);

// The first data drive of the allocation table, by drive number.
const PlayerDrive* first_data_drive(const PlayerState& s);

}  // namespace hvx::sim
