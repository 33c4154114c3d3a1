// The update road on the virtual bus: PrepareUpdate's flag rules and
// questions, a player with uninitialised media, and whole updates from
// hostlink and recovery mode whose hidden drives come back equal. The
// search's clock never waits.

#include "updater/device/kv_update_road.h"
#include "updater/device/tests/search_rig.h"

#include <algorithm>
#include <fstream>

using namespace hvx;
using namespace hvx::updater;
using namespace hvx::updater::testing;
using sim::PlayerMode;

namespace {

std::string FlagText(std::uint16_t f) {
    static const std::pair<std::uint16_t, const char*> names[] = {
        {OP_DOWNLOAD, "download"}, {OP_FORMAT_DATA, "format"}, {OP_ERASE_MEDIA, "erase"},
        {OP_INIT_MEDIA, "init"},   {OP_COPY_DATA2, "data2"},   {OP_JANUS_INIT, "janus"},
        {OP_DATASTORE_INIT, "datastore"}, {OP_HDS, "hds"}};
    std::string s;
    for (auto [bit, name] : names)
        if (f & bit)
            s += (s.empty() ? "" : "|") + std::string(name);
    return s;
}

// `bytes` into drive `tag` of player "p", straight into its media file.
void Seed(SearchRig& r, std::uint8_t tag, std::uint8_t fill) {
    const sim::PlayerState s = *r.bus.player_state("p");
    for (const sim::PlayerDrive& d : s.drives)
        if (d.tag == tag) {
            std::fstream media(r.bus.media_image("p"), std::ios::in | std::ios::out | std::ios::binary);
            media.seekp(static_cast<std::streamoff>(d.offset));
            const std::vector<char> bytes(static_cast<std::size_t>(d.bytes), static_cast<char>(fill));
            media.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return;
        }
    FAIL() << "no drive with tag " << int(tag);
}

std::vector<std::uint8_t> DriveOf(SearchRig& r, std::uint8_t tag) {
    const sim::PlayerState s = *r.bus.player_state("p");
    for (const sim::PlayerDrive& d : s.drives)
        if (d.tag == tag) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(d.bytes));
            std::ifstream media(r.bus.media_image("p"), std::ios::binary);
            media.seekg(static_cast<std::streamoff>(d.offset));
            media.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            return bytes;
        }
    return {};
}

TEST(UpdateRoad, PrepareUpdateFlagRulesAndQuestions) {
    struct Case {
        const char* what;
        KvUpdateSwitches switches;
        bool minimal, formatData, fullErase, yes;
        std::string flags;
        std::vector<int> asked;
        bool formatChecked;
    };
    const Case cases[] = {
        {"nothing asked", {}, false, false, false, false, "download", {}, false},
        {"format box", {}, false, true, false, false, "download|format|datastore|hds", {}, true},
        {"erase box, answered no", {}, false, false, true, false, "", {kAskFormatToo}, false},
        {"erase box, answered yes", {}, false, false, true, true,
         "download|format|erase|init|janus|datastore|hds", {kAskFormatToo}, true},
        {"erasemedia with default", {true, true, false}, false, false, false, false,
         "download|format|erase|init|janus|datastore|hds", {}, true},
        {"erasemedia, format and recover2dd", {false, true, true}, false, true, false, false,
         "download|format|erase|init|data2|janus|datastore|hds", {}, true},
        {"minimal layout never asks", {false, true, false}, true, false, false, false,
         "download|format|erase|init|janus|datastore|hds", {}, false},
    };
    for (const Case& c : cases) {
        SearchRig r;
        r.Make(PlayerMode::Updater);
        KvOptionsFace face;
        face.minimal = c.minimal;
        face.formatData = c.formatData;
        face.fullErase = c.fullErase;
        face.yes = c.yes;
        KvUpdateRoad road(r.U(), face, c.switches, r.dir.path() / "state");
        std::uint16_t flags = 0;
        EXPECT_EQ(road.PrepareUpdate(flags), 0) << c.what;
        EXPECT_EQ(FlagText(flags), c.flags) << c.what;
        EXPECT_EQ(face.asked, c.asked) << c.what;
        EXPECT_EQ(face.formatData, c.formatChecked) << c.what;
    }
}

TEST(UpdateRoad, NoPlayerIsMinus53) {
    SearchRig r;
    r.Updater(SearchOptions());
    KvOptionsFace face;
    KvUpdateRoad road(r.U(), face, {}, r.dir.path() / "state");
    EXPECT_EQ(road.DoUpdate(), -53);
    EXPECT_EQ(face.reported, std::vector<int>{-53});
    EXPECT_EQ(road.Flags(), 0);
}

// A search that fails ends the road with its code, reported, and nothing
// written: never a finished update with nothing done.
TEST(UpdateRoad, FailedSearchEndsWithItsCode) {
    struct Case {
        const char* what;
        PlayerMode mode;
        std::map<std::string, std::string> keys;
        bool removeFirmware;
        int code;
    };
    const Case cases[] = {
        {"firmware file missing", PlayerMode::Updater, {}, true, -11},
        {"HID download times out", PlayerMode::Hid, {{"write_timeout_at", "3"}}, false, -16},
    };
    for (const Case& c : cases) {
        SearchRig r;
        r.Make(c.mode, c.keys);
        if (c.removeFirmware)
            std::filesystem::remove("firmware.sb");
        KvOptionsFace face;
        KvUpdateRoad road(r.U(), face, {}, r.dir.path() / "state");
        EXPECT_EQ(road.DoUpdate(), c.code) << c.what << ::testing::PrintToString(r.SearchLines());
        EXPECT_EQ(face.reported, std::vector<int>{c.code}) << c.what;
        EXPECT_EQ(road.Flags(), 0) << c.what;
    }
}

// A whole update with erase and format keeps the hidden drives' content.
void WholeUpdateKeepsHiddenDrives(PlayerMode mode) {
    SearchRig r;
    r.Make(mode);
    KvOptionsFace face;
    face.formatData = true;
    face.fullErase = true;
    KvUpdateRoad road(r.U(), face, {}, r.dir.path() / "state");
    if (mode != PlayerMode::Recovery) {
        Seed(r, 0x0C, 0xC5);
        Seed(r, 0x0B, 0xB7);
    }
    const std::vector<std::uint8_t> settings = DriveOf(r, 0x0C), janus = DriveOf(r, 0x0B);
    const int result = road.DoUpdate();
    std::string tail;
    for (std::size_t i = r.log.lines.size() > 12 ? r.log.lines.size() - 12 : 0; i < r.log.lines.size(); ++i)
        tail += r.log.lines[i] + "\n";
    EXPECT_EQ(result, 0) << tail;
    EXPECT_EQ(FlagText(road.Flags()), "download|format|erase|init|janus|datastore|hds");
    EXPECT_TRUE(r.U().IsMsc());
    if (!settings.empty()) {
        EXPECT_EQ(DriveOf(r, 0x0C), settings);
        EXPECT_EQ(DriveOf(r, 0x0B), janus);
    }
    EXPECT_TRUE(r.log.Has("Erasing entire media INCLUDING the Janus drive."));
    EXPECT_TRUE(road.Notes().empty()) << ::testing::PrintToString(road.Notes());
    // Nothing stays on the PC once it is back on the player.
    EXPECT_FALSE(std::filesystem::exists(road.KeptFolder() / kSettingsImage));
    EXPECT_FALSE(std::filesystem::exists(road.KeptFolder() / kJanusImage));
    EXPECT_FALSE(road.KeptFolder().empty());
}

// A player whose media was never initialised is initialised, after the
// question of string 3640, rather than reported as done with nothing written.
TEST(UpdateRoad, UninitialisedMediaIsInitialised) {
    for (bool yes : {false, true}) {
        SearchRig r;
        sim::SimFolder::CreateOptions c;
        c.description = sim::with_mode(sim::player_description(false), PlayerMode::Updater);
        c.description.extra["return_delay_ms"] = "0";
        c.player = sim::PlayerState();
        c.player->media_bytes = 64ull << 20;
        c.blank_media = true;
        ASSERT_EQ(r.bus.create("p", c), "");
        r.Updater(SearchOptions());
        r.TransportTakesErasedMedia();
        KvOptionsFace face;
        face.yes = yes;
        KvUpdateRoad road(r.U(), face, {}, r.dir.path() / "state");
        EXPECT_EQ(road.DoUpdate(), 0) << yes << ::testing::PrintToString(r.SearchLines());
        EXPECT_EQ(face.asked, std::vector<int>{kAskMediaCorrupt});
        if (!yes) {
            EXPECT_EQ(road.Flags(), 0);
            EXPECT_TRUE(r.bus.player_state("p")->drives.empty());
            continue;
        }
        EXPECT_EQ(FlagText(road.Flags()), "download|format|erase|init|janus|datastore|hds");
        EXPECT_EQ(r.bus.player_state("p")->drives.size(), 6u);
        EXPECT_TRUE(r.log.Has("Setting Allocation Table."));
    }
}

// Protocol 6 and later with the firmware's self-managed stores: the player
// goes back to updater mode once more and, on minor version 1, gets only
// the Janus and data-store initialisations.
TEST(UpdateRoad, SecondPassOfProtocol6) {
    for (int minor : {0, 1}) {
        SearchRig r;
        sim::PlayerState state;
        state.protocol_major = 6;
        state.protocol_minor = static_cast<std::uint8_t>(minor);
        r.Make(PlayerMode::Updater, {}, SearchOptions(), state);
        r.rig.config.SetFirmwareHeaderFlags(kHeaderFlagSelfManagedStores);
        KvOptionsFace face;
        face.formatData = true;
        face.fullErase = true;
        KvUpdateRoad road(r.U(), face, {}, r.dir.path() / "state");
        EXPECT_EQ(road.DoUpdate(), 0) << minor;
        const auto count = [&](const std::string& line) {
            return std::count(r.log.lines.begin(), r.log.lines.end(), line);
        };
        EXPECT_EQ(count("Found Updater MSC device."), 2) << minor;
        EXPECT_EQ(count("Sending Janus Init command."), minor) << minor;
        EXPECT_EQ(count("Sending DataStore Init command."), minor) << minor;
        EXPECT_EQ(FlagText(road.Flags()), minor ? "janus|datastore" : "download|format|erase|init|hds");
        // The player has a serial number: its images have a folder named by it.
        EXPECT_EQ(road.KeptFolder().filename().string().find("noserial"), std::string::npos);
    }
}

// The virtual drives, with the player's data drive shown mounted at a
// folder of the test's when `mounted` is set.
class MountedView : public platform::DriveView {
public:
    explicit MountedView(platform::DriveView& inner) : inner_(inner) {}
    platform::DriveType drive_type(char l) override { return inner_.drive_type(l); }
    std::optional<std::filesystem::path> root_folder(char l) override {
        if (mounted && inner_.drive_type(l) != platform::DriveType::NoRootDir)
            return mounted;
        return inner_.root_folder(l);
    }
    std::unique_ptr<platform::Volume> open_volume(char l) override { return inner_.open_volume(l); }
    std::vector<char> letters() override { return inner_.letters(); }
    std::optional<std::filesystem::path> mounted;

private:
    platform::DriveView& inner_;
};

// Without a format, SETTINGS.DAT (any case) goes from the mounted data
// volume and nothing else does; an unmounted volume is left alone and said so.
TEST(UpdateRoad, SettingsDatDeletedFromTheMountedDataVolume) {
    for (bool mounted : {true, false}) {
        SearchRig r;
        r.Make(PlayerMode::Updater);
        MountedView view(*r.drives);
        const std::filesystem::path root = r.dir.path() / "mount";
        std::filesystem::create_directories(root);
        std::ofstream(root / "settings.dat") << "old";
        std::ofstream(root / "clip.avi") << "keep";
        if (mounted)
            view.mounted = root;
        r.U().SearchDevices().mscOptions.drives = &view;
        KvOptionsFace face;
        KvUpdateRoad road(r.U(), face, {}, r.dir.path() / "state");
        EXPECT_EQ(road.DoUpdate(), 0);
        EXPECT_EQ(FlagText(road.Flags()), "download");
        EXPECT_EQ(std::filesystem::exists(root / "settings.dat"), !mounted);
        EXPECT_TRUE(std::filesystem::exists(root / "clip.avi"));
        EXPECT_EQ(r.log.Has("SETTINGS.DAT not checked: the data drive is not mounted."), !mounted);
    }
}

// A kept image that does not fit the new drive stays on the PC, named with
// its reason in the road's result as well as in the log.
TEST(UpdateRoad, KeptImagesAreInTheResult) {
    SearchRig r;
    sim::PlayerState state;
    state.protocol_major = 5;  // reports its serial number
    state.serial = {0x01, 0x02};
    r.Make(PlayerMode::Updater, {}, SearchOptions(), state);
    const std::filesystem::path folder =
        r.dir.path() / "state" / KvKeptImages::PlayerFolderName(state.serial, 0x6400);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / kSettingsImage, std::ios::binary) << std::string(2 << 20, 'x');
    KvOptionsFace face;
    face.formatData = true;
    face.fullErase = true;
    KvUpdateRoad road(r.U(), face, {}, r.dir.path() / "state");
    EXPECT_EQ(road.DoUpdate(), 0);
    ASSERT_EQ(road.Kept().size(), 1u) << ::testing::PrintToString(r.log.lines);
    EXPECT_EQ(road.Kept()[0].path, folder / kSettingsImage);
    EXPECT_EQ(road.Kept()[0].why, "it is larger than the drive (2097152 > 1048576 bytes)");
    EXPECT_TRUE(r.log.Has(" - Kept " + (folder / kSettingsImage).string() + ": it is larger than the drive"));
}

// A player without a serial number: the images an earlier update of such a
// player left are named in the log and stay where they are, never written
// to this player by themselves.
TEST(UpdateRoad, ImagesOfAPlayerWithoutSerialAreNeverGuessed) {
    SearchRig r;
    r.Make(PlayerMode::Updater);  // protocol 4: no serial number
    const std::filesystem::path earlier = r.dir.path() / "state" / "chip6400-noserial-1";
    std::filesystem::create_directories(earlier);
    std::ofstream(earlier / kSettingsImage, std::ios::binary) << std::string(1024, 'x');
    Seed(r, 0x0C, 0xC5);
    const std::vector<std::uint8_t> settings = DriveOf(r, 0x0C);
    KvOptionsFace face;
    face.formatData = true;
    face.fullErase = true;
    KvUpdateRoad road(r.U(), face, {}, r.dir.path() / "state");
    EXPECT_EQ(road.DoUpdate(), 0);
    EXPECT_TRUE(r.log.Has("Images of an earlier update of a player without a serial number stay in " +
                          earlier.string() + ": nothing proves they are this player's."));
    EXPECT_TRUE(std::filesystem::exists(earlier / kSettingsImage));
    EXPECT_EQ(DriveOf(r, 0x0C), settings);
    EXPECT_NE(road.KeptFolder(), earlier);
}

TEST(UpdateRoad, WholeUpdateFromHostlinkMode) { WholeUpdateKeepsHiddenDrives(PlayerMode::Hostlink); }
TEST(UpdateRoad, WholeUpdateFromRecoveryMode) { WholeUpdateKeepsHiddenDrives(PlayerMode::Recovery); }

}  // namespace
