/*
 * Keeps virtual devices as files under one root folder and makes, plugs, changes and opens them.
 * Each device has a folder for its state, and its description file is either in the root, when
 * plugged in, or inside that folder, when not; plugging is the move between the two. Lookups read
 * the disk afresh, so changes made by another process are seen. Most changing methods check the
 * name and the present state first, then act, and return an empty string on success or a message.
 * Creation builds the device unplugged and plugs it in as the last step.
 */
#include "simulator/replay/replay_device.h"
#include "simulator/sim_folder.h"

#include "simulator/atomic_file.h"
#include "simulator/card_contents.h"
#include "simulator/media_image.h"
#include "simulator/os/sim_file.h"
#include "simulator/player_allocation.h"
#include "simulator/player_modes.h"
#include "simulator/virtual_player.h"
#include "simulator/virtual_recorder.h"

#include <algorithm>
#include <fstream>
#include <set>

namespace hvx::sim {
namespace fs = std::filesystem;


// Gives the card's size in 512-byte sectors, 2048 to the MiB: the default of 7680 MiB makes
// 15728640. A "card_mb" that cannot be parsed as a number leaves the default in place.
std::uint64_t card_sectors(const DeviceDescription& description) {
    std::uint64_t mb = 7680;
    if (auto it = description.extra.find("card_mb"); it != description.extra.end()) {
        try {
            mb = std::stoull(it->second);
        } catch (...) {
        }
    }
    return mb * 2048;
}

SimFolder::SimFolder(fs::path root) : root_(std::move(root)) {}

fs::path SimFolder::device_folder(const std::string& name) const { return root_ / (name + ".d"); }
fs::path SimFolder::plugged_file(const std::string& name) const { return root_ / (name + ".dev"); }
fs::path SimFolder::unplugged_file(const std::string& name) const { return device_folder(name) / kUnpluggedFile; }

// The name is checked before it goes into a path. A device exists when its folder does, whether it
// is plugged in or not.
std::string SimFolder::check_exists(const std::string& name) const {
    if (!is_valid_device_name(name))
        return "invalid device name '" + name + "' (use letters, digits, '-', '_' and '.')";
    std::error_code ec;
    if (!fs::is_directory(device_folder(name), ec))
        return "no device named '" + name + "' in " + root_.string();
    return {};
}

// Settles name, letter and model before it makes anything for the device, so a refusal up to that
// point leaves at most the root folder. Players branch off to their own method with the name and
// letter already filled in.
std::string SimFolder::create(const std::string& name, CreateOptions options) {
    if (!is_valid_device_name(name))
        return "invalid device name '" + name + "' (use letters, digits, '-', '_' and '.')";
    std::error_code ec;
    fs::create_directories(root_, ec);
    // The result of making the folder is judged by whether it is there, which also covers a root
    // that existed before.
    if (!fs::is_directory(root_, ec))
        return "cannot create folder " + root_.string();
    if (fs::exists(device_folder(name), ec))
        return "a device named '" + name + "' already exists";

    // Letters of unplugged devices count as taken too, so that plugging one in later does not
    // clash with this one.
    std::set<char> used;
    for (const auto& entry : list())
        used.insert(entry.description.letter);
    auto& d = options.description;
    if (options.letter_given) {
        if (used.count(d.letter))
            return std::string("letter ") + d.letter + " is already taken by another device";
    } else {
        // Zero stands for "none found" after the search from D to Z; the first free letter wins.
        d.letter = 0;
        for (char l = 'D'; l <= 'Z'; ++l)
            if (!used.count(l)) {
                d.letter = l;
                break;
            }
        if (!d.letter)
            return "no free drive letter";
    }
    d.name = name;
    bool recorder = d.kind == "recorder";
    // The model lives in the state file from now on; one place to look.
    std::string model = kDefaultModel;
    // Taken out of the description before that is written. For a recorder it then goes into the
    // factory state, unless the caller brings a state of its own.
    if (auto it = d.extra.find("model"); it != d.extra.end()) {
        model = it->second;
        d.extra.erase(it);
    }
    if (recorder && model.size() > kTextFieldBytes)
        return "model identifier is at most 15 bytes";
    if (d.kind == "player")
        return create_player(name, options);

    // A device made without a card still gets a folder, under the removed card's name, so any
    // files written below wait there until the card is inserted.
    fs::path card = device_folder(name) / (options.card ? kCardFolder : kRemovedCardFolder);
    fs::create_directories(card, ec);
    if (ec)
        return "cannot create " + device_folder(name).string();
    std::string err;
    // From here each step runs only if the ones before it succeeded, and the first error is the
    // one returned.
    if (recorder)
        err = save_state(state_file(name), options.state ? *options.state : factory_state(model));
    if (err.empty() && options.marker_files)
        err = write_marker_files(card);
    if (err.empty() && options.recordings)
        err = write_sample_recordings(card);
    // The description goes in after the state and card files, and always to the unplugged place,
    // where plugging expects to find it.
    if (err.empty())
        err = write_atomically(unplugged_file(name), d.to_text());
    if (!err.empty()) {
        fs::remove_all(device_folder(name), ec);  // no half-made device left behind
        return err;
    }
    return options.plugged ? plug(name) : std::string{};
}

// Works out the whole player state and checks it before making the folder. Three starts are
// possible: erased media, the drives the caller gave, or the factory drives when none were given.
std::string SimFolder::create_player(const std::string& name, const CreateOptions& options) {
    PlayerState state = options.player ? *options.player : PlayerState{};
    if (state.serial.empty())
        state.serial = serial_from_name(name);
    if (options.blank_media) {
        // Erased media overrides any drives in the given state.
        state.drives.clear();
        state.media_initialized = false;
    } else if (state.drives.empty()) {
        // Checked before the drives are laid out, as the layout is made in whole sectors.
        if (state.media_bytes % state.sector_bytes != 0)
            return "the media size is not a whole number of " + std::to_string(state.sector_bytes) + "-byte sectors";
        if (lay_out_drives(factory_requests(), state.media_bytes, state.sector_bytes, state.drives) != 0)
            return "the media is too small for the factory allocation table (15 MiB and a data drive); "
                   "make it larger or start with erased media";
        // Only factory-made system drives get version 1.0.0; drives from the caller keep their own
        // versions.
        for (auto& drive : state.drives)
            if (drive.type == kSystemDrive)
                drive.product = drive.component = DriveVersion{1, 0, 0};
        state.media_initialized = true;
    }
    // Covers all three starts, so a layout given by the caller is held to the same rules as the
    // factory one.
    if (auto err = check_layout(state); !err.empty())
        return err;
    std::error_code ec;
    fs::create_directories(device_folder(name), ec);
    if (ec)
        return "cannot create " + device_folder(name).string();
    std::string err = save_player_state(state_file_of_player(name), state);
    // The image is made with the same size as the saved state; later state changes may not alter
    // that size.
    if (err.empty())
        err = MediaImage::create(media_image(name), state.media_bytes);
    if (err.empty())
        err = write_atomically(unplugged_file(name), options.description.to_text());
    if (!err.empty()) {
        fs::remove_all(device_folder(name), ec);  // no half-made device left behind
        return err;
    }
    return options.plugged ? plug(name) : std::string{};
}

// Puts the device on the bus by moving its description file into the root. The file is moved, not
// copied, so that it is in one place at a time.
std::string SimFolder::plug(const std::string& name) {
    if (auto err = check_exists(name); !err.empty())
        return err;
    std::error_code ec;
    // Looks at the file itself and not at the flag a lookup gives, so a player that is briefly
    // away during a mode change still counts as plugged in.
    if (fs::exists(plugged_file(name), ec))
        return "'" + name + "' is already plugged in";
    auto err = os::replace_file(unplugged_file(name), plugged_file(name));
    // An empty error means success and is returned as it is; only a real one gets the prefix.
    return err.empty() ? err : "cannot plug '" + name + "': " + err;
}

std::string SimFolder::unplug(const std::string& name) {
    if (auto err = check_exists(name); !err.empty())
        return err;
    std::error_code ec;
    if (!fs::exists(plugged_file(name), ec))
        return "'" + name + "' is not plugged in";
    auto err = os::replace_file(plugged_file(name), unplugged_file(name));
    return err.empty() ? err : "cannot unplug '" + name + "': " + err;
}

// Brings back the removed card with its files if there is one, else starts with a new, empty card
// folder.
std::string SimFolder::insert_card(const std::string& name) {
    if (auto err = check_exists(name); !err.empty())
        return err;
    std::error_code ec;
    auto folder = device_folder(name);
    if (fs::exists(folder / kCardFolder, ec))
        return "'" + name + "' already has a card";
    std::string err;
    if (fs::exists(folder / kRemovedCardFolder, ec))
        err = os::replace_file(folder / kRemovedCardFolder, folder / kCardFolder);
    else if (fs::create_directory(folder / kCardFolder, ec); ec)
        err = ec.message();
    return err.empty() ? err : "cannot insert the card: " + err;
}

// Takes the card out by renaming its folder, so its files are kept for the next insertion.
std::string SimFolder::remove_card(const std::string& name) {
    if (auto err = check_exists(name); !err.empty())
        return err;
    std::error_code ec;
    auto folder = device_folder(name);
    if (!fs::exists(folder / kCardFolder, ec))
        return "'" + name + "' has no card";
    // Clears a leftover removed card, files included, because the rename below needs that name
    // free.
    fs::remove_all(folder / kRemovedCardFolder, ec);
    auto err = os::replace_file(folder / kCardFolder, folder / kRemovedCardFolder);
    return err.empty() ? err : "cannot remove the card: " + err;
}

std::string SimFolder::destroy(const std::string& name) {
    if (auto err = check_exists(name); !err.empty())
        return err;
    // The plugged file goes first, so a device whose folder is only partly deleted no longer shows
    // on the bus.
    if (auto err = os::remove_file(plugged_file(name)); !err.empty())
        return "cannot remove '" + name + "': " + err;
    std::error_code ec;
    fs::remove_all(device_folder(name), ec);
    return ec ? "cannot remove '" + name + "': " + ec.message() : std::string{};
}

// Reads one device from disk. A failed lookup fills the error text, when the caller asked for one,
// and returns nothing.
std::optional<DeviceEntry> SimFolder::find(const std::string& name, std::string* error) const {
    if (auto err = check_exists(name); !err.empty()) {
        if (error)
            *error = err;
        return std::nullopt;
    }
    std::error_code ec;
    DeviceEntry entry;
    entry.plugged = fs::exists(plugged_file(name), ec);
    // The description is read from the place that matches the plugged state, since plugging moves
    // the file.
    auto d = load_description(entry.plugged ? plugged_file(name) : unplugged_file(name), error);
    if (!d)
        return std::nullopt;
    entry.description = *d;
    // The name asked for replaces whatever the description carried, so entry and folder agree.
    entry.description.name = name;
    // A player away in the middle of a mode change is off the bus for now.
    entry.plugged = entry.plugged && on_bus_now(entry.description);
    return entry;
}

// Finds devices by their folders, which covers unplugged ones too. One that cannot be read is left
// out and its error noted, without stopping the others.
std::vector<DeviceEntry> SimFolder::list(std::vector<std::string>* errors) const {
    std::vector<DeviceEntry> entries;
    std::error_code ec;
    if (!fs::is_directory(root_, ec))
        return entries;
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(root_, ec)) {
        auto file = item.path().filename().string();
        // Folder "rec1.d" gives the name "rec1"; the size test skips a folder called just ".d",
        // which would give an empty name.
        if (item.is_directory(ec) && file.size() > 2 && file.ends_with(".d"))
            names.push_back(file.substr(0, file.size() - 2));
    }
    // Directory order is not fixed, so sorting keeps the result the same from call to call.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        std::string err;
        if (auto entry = find(name, &err))
            entries.push_back(*entry);
        else if (errors)
            errors->push_back(err);
    }
    return entries;
}

// Narrows the devices on the bus to those that show as a disk; a device may be on the bus without
// doing so.
std::vector<DeviceDescription> SimFolder::plugged(std::vector<std::string>* errors) const {
    std::vector<DeviceDescription> devices = on_bus(errors);
    std::erase_if(devices, [](const DeviceDescription& d) { return !shows_as_disk(d); });
    return devices;
}

// Goes by the plugged files in the root and not by the device folders, so unplugged devices are
// not even read. Players away in a mode change are left out silently, while unreadable
// descriptions are reported.
std::vector<DeviceDescription> SimFolder::on_bus(std::vector<std::string>* errors) const {
    std::vector<DeviceDescription> devices;
    std::error_code ec;
    if (!fs::is_directory(root_, ec))
        return devices;
    for (const auto& item : fs::directory_iterator(root_, ec)) {
        if (item.path().extension() != ".dev" || !item.is_regular_file(ec))
            continue;
        std::string err;
        if (auto d = load_description(item.path(), &err)) {
            if (on_bus_now(*d))
                devices.push_back(*d);
        }
        else if (errors)
            errors->push_back(err);
    }
    std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return devices;
}

// Makes a new device object that the caller owns. Any kind other than "player" and "replay" opens
// as a recorder, so a new kind needs its own branch here. The description must carry its name,
// which leads to the folder.
std::unique_ptr<SimDevice> SimFolder::open_device(const DeviceDescription& description) const {
    if (description.kind == "player")
        return std::make_unique<VirtualPlayer>(description, device_folder(description.name));
    if (description.kind == "replay")
        return std::make_unique<replay::ReplayDevice>(description, device_folder(description.name));
    return std::make_unique<VirtualRecorder>(description, device_folder(description.name));
}

fs::path SimFolder::state_file(const std::string& name) const { return device_folder(name) / kStateFile; }

std::optional<RecorderState> SimFolder::recorder_state(const std::string& name, std::string* error) const {
    auto entry = find(name, error);
    if (!entry)
        return std::nullopt;
    if (entry->description.kind != "recorder") {
        if (error)
            *error = "'" + name + "' is a " + entry->description.kind + ", not a recorder";
        return std::nullopt;
    }
    // The state is asked of a recorder object opened for this one call, not read from the state
    // file here.
    return VirtualRecorder(entry->description, device_folder(name)).state(error);
}

std::string SimFolder::write_recorder_state(const std::string& name, const RecorderState& state) {
    std::string err;
    auto entry = find(name, &err);
    if (!entry)
        return err;
    if (entry->description.kind != "recorder")
        return "'" + name + "' is a " + entry->description.kind + ", not a recorder";
    // Keeps values out of the state file that a recorder could not hold: model and firmware must
    // fit their text fields, and the schedule needs from 1 to kMaxChunks chunks.
    if (state.model.size() > kTextFieldBytes || state.firmware.size() > kTextFieldBytes || state.schedule_chunks < 1 ||
        state.schedule_chunks > kMaxChunks)
        return "state out of range";
    return save_state(state_file(name), state);
}

fs::path SimFolder::state_file_of_player(const std::string& name) const {
    return device_folder(name) / kPlayerStateFile;
}

fs::path SimFolder::media_image(const std::string& name) const { return device_folder(name) / kMediaImageFile; }

// Refuses other kinds by name before loading, so a recorder gives a clear message and not a
// missing file.
std::optional<PlayerState> SimFolder::player_state(const std::string& name, std::string* error) const {
    auto entry = find(name, error);
    if (!entry)
        return std::nullopt;
    if (entry->description.kind != "player") {
        if (error)
            *error = "'" + name + "' is a " + entry->description.kind + ", not a player";
        return std::nullopt;
    }
    return load_player_state(state_file_of_player(name), error);
}

std::string SimFolder::write_player_state(const std::string& name, const PlayerState& state) {
    std::string err;
    // Loading the old state first also rejects an unknown device or one that is not a player.
    auto old = player_state(name, &err);
    if (!old)
        return err;
    // The media image was made at the old size, so a state with another size or sector size would
    // no longer describe it.
    if (state.media_bytes != old->media_bytes || state.sector_bytes != old->sector_bytes)
        return "the media size and sector size are fixed when the player is made";
    if (auto bad = check_layout(state); !bad.empty())
        return bad;
    return save_player_state(state_file_of_player(name), state);
}

// The inserted card is tried first, then the removed one, so its files can be reached while the
// card is out. A player has neither folder and gives nothing.
std::optional<fs::path> SimFolder::card_folder(const std::string& name) const {
    std::error_code ec;
    for (const char* sub : {kCardFolder, kRemovedCardFolder})
        if (fs::is_directory(device_folder(name) / sub, ec))
            return device_folder(name) / sub;
    return std::nullopt;
}

}  // namespace hvx::sim
