#pragma once
// A virtual-device folder: "<name>.dev" files are the plugged devices; each
// device keeps its backing files in "<name>.d/" (its description while it is
// unplugged, its state, and its card folder).

#include "simulator/device_description.h"
#include "simulator/player_state.h"
#include "simulator/recorder_state.h"
#include "simulator/sim_device.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hvx::sim {

inline constexpr const char* kCardFolder = "card";
inline constexpr const char* kRemovedCardFolder = "card.removed";
inline constexpr const char* kUnpluggedFile = "unplugged.dev";

// Card size in 512-byte sectors, from the description's "card_mb" (default 7680).
std::uint64_t card_sectors(const DeviceDescription& description);

struct DeviceEntry {
    DeviceDescription description;
    bool plugged = false;
};

class SimFolder {
public:
    explicit SimFolder(std::filesystem::path root);
    const std::filesystem::path& root() const { return root_; }

    struct CreateOptions {
        DeviceDescription description;  // name is taken from the argument
        bool letter_given = false;      // otherwise the first free letter from D
        bool card = true;
        bool plugged = true;
        // Recorders only. The state file starts as `state`, or else as the factory
        // state of description.extra["model"] (kDefaultModel when none is named).
        std::optional<RecorderState> state;
        bool marker_files = false;  // the four marker files in the card's root
        bool recordings = false;    // the "HVX" folder with sample recordings
        // Players only. The state starts as `player` (defaults when none), with
        // the factory allocation table unless the media is to start erased, and
        // a serial number made from the name when it has none.
        std::optional<PlayerState> player;
        bool blank_media = false;
    };
    // Each operation returns an empty string on success, else the reason.
    std::string create(const std::string& name, CreateOptions options);
    std::string plug(const std::string& name);
    std::string unplug(const std::string& name);
    std::string insert_card(const std::string& name);
    std::string remove_card(const std::string& name);
    std::string destroy(const std::string& name);

    std::vector<DeviceEntry> list(std::vector<std::string>* errors = nullptr) const;
    std::optional<DeviceEntry> find(const std::string& name, std::string* error = nullptr) const;
    // Descriptions of the plugged devices a host sees as disks (players in
    // their ROM or in MTP mode are not disks); unreadable files are reported
    // and skipped.
    std::vector<DeviceDescription> plugged(std::vector<std::string>* errors = nullptr) const;
    // Every device on the bus, disk or not; a player away in the middle of a
    // mode change is not on it.
    std::vector<DeviceDescription> on_bus(std::vector<std::string>* errors = nullptr) const;

    std::filesystem::path device_folder(const std::string& name) const;
    std::filesystem::path plugged_file(const std::string& name) const;
    std::filesystem::path unplugged_file(const std::string& name) const;

    std::unique_ptr<SimDevice> open_device(const DeviceDescription& description) const;

    // The recorder state of a device (see VirtualRecorder::state), and its replacement.
    std::optional<RecorderState> recorder_state(const std::string& name, std::string* error = nullptr) const;
    std::string write_recorder_state(const std::string& name, const RecorderState& state);
    std::filesystem::path state_file(const std::string& name) const;
    // A player's state file, its replacement, and its media image.
    std::optional<PlayerState> player_state(const std::string& name, std::string* error = nullptr) const;
    std::string write_player_state(const std::string& name, const PlayerState& state);
    std::filesystem::path media_image(const std::string& name) const;

    // The card's root folder, inserted or not; empty when the device has no card at all.
    std::optional<std::filesystem::path> card_folder(const std::string& name) const;

private:
    std::string check_exists(const std::string& name) const;
    std::string create_player(const std::string& name, const CreateOptions& options);
    std::filesystem::path state_file_of_player(const std::string& name) const;
    std::filesystem::path root_;
};

}  // namespace hvx::sim
