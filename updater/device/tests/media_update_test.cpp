// The media update's steps in order for each flag set that matters, with
// their log lines; keeping and restoring hidden drives (missing tag, too
// large, cannot create, read-back difference, interrupted update, another
// player's folder).

#include "test_support/temp_folder.h"
#include "updater/app/kv_error_maps.h"
#include "updater/device/kv_media_update.h"
#include "updater/device/tests/updater_rig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>

using namespace hvx::updater;
using namespace hvx::updater::testing;
namespace fs = std::filesystem;

namespace {

// A player's device steps that note their calls; drives by tag.
class FakeSteps : public KvMediaSteps {
public:
    std::uint64_t DriveSize(std::uint8_t tag) override {
        auto it = size.find(tag);
        return it == size.end() ? 0 : it->second;
    }
    int ReadDrive(std::uint8_t tag, std::vector<std::uint8_t>& out) override {
        calls.push_back("read " + std::to_string(tag));
        out = content[tag];
        out.resize(DriveSize(tag));
        if (corruptReads)
            out[0] ^= 0xFF;
        return readError;
    }
    int WriteDrive(std::uint8_t tag, const std::vector<std::uint8_t>& bytes) override {
        calls.push_back("write " + std::to_string(tag));
        if (writeError)
            return writeError;
        content[tag] = bytes;
        return 0;
    }
    bool HasSettingsDrive() override { return settingsDrive; }
    std::uint8_t ProtocolMajor() override { return protocol; }
    int Step(const char* name) {
        calls.push_back(name);
        return failAt == name ? -40 : 0;
    }
    // The HDS files: one file lands in the folder even when the save then
    // fails; a restore that works takes the folder away, one that fails leaves it.
    int SaveHds(const fs::path& folder, std::vector<KvUnkeptFile>& notKept) override {
        fs::create_directories(folder);
        for (const auto& [name, text] : hdsFiles)
            std::ofstream(folder / name) << text;
        notKept = unkept;
        return Step("save-hds");
    }
    int RestoreHds(const fs::path& folder) override {
        if (int err = Step("restore-hds"))
            return err;
        fs::remove_all(folder);
        return 0;
    }
    int EraseLogicalMedia() override {
        for (auto& [tag, bytes] : content)
            std::fill(bytes.begin(), bytes.end(), 0);
        return Step("erase");
    }
    int AllocateLogicalMedia() override { return Step("allocate"); }
    int DownloadSystemDrives() override { return Step("download"); }
    int FormatDataDrives() override { return Step("format-hidden"); }
    int FormatVolumes() override { return Step("format-volumes"); }
    int InitializeJanus() override { return Step("janus-init"); }
    int InitializeDataStore() override { return Step("datastore-init"); }
    int TransferSecondDataDrive() override { return Step("copy-data2"); }

    std::map<std::uint8_t, std::uint64_t> size{{0x0A, 1 << 20}, {0x0C, 1024}, {0x0B, 2048}};
    std::map<std::uint8_t, std::vector<std::uint8_t>> content{{0x0C, std::vector<std::uint8_t>(1024, 0xC5)},
                                                               {0x0B, std::vector<std::uint8_t>(2048, 0xB7)}};
    std::map<std::string, std::string> hdsFiles{{"a.hds", "hds"}};  // on the player's data volume
    std::vector<KvUnkeptFile> unkept;  // files of the volume the save could not keep
    std::vector<std::string> calls;
    std::string failAt;
    std::uint8_t protocol = 7;
    bool settingsDrive = true;
    bool corruptReads = false;
    int readError = 0;
    int writeError = 0;
};

struct Fixture {
    explicit Fixture(int stopAfterDownload = 0, int stopBeforeHds = 0) {
        SetInfo(rig.module, 189, Le(stopAfterDownload, 4));
        SetInfo(rig.module, 198, Le(stopBeforeHds, 4));
        rig.MakeUpdater({",Data,0,0x0A,0", "firmware.sb,Firmware,1,0x50,0"}, log, progress);
    }
    KvKeptImages Kept(const std::string& player = "0011aabb") const { return KvKeptImages(dir.path(), player); }
    hvx::testing::temp_folder dir;
    LogLines log;
    ProgressCalls progress;
    UpdaterRig rig;
    FakeSteps steps;
};

std::string Joined(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& i : items)
        s += (s.empty() ? "" : ",") + i;
    return s;
}

TEST(MediaUpdate, StepsInOrderForEachFlagSet) {
    struct Case {
        std::uint16_t flags;
        std::uint8_t protocol;
        std::string failAt;
        std::string calls;
        int result;
    };
    const std::uint16_t full = OP_DOWNLOAD | OP_FORMAT_DATA | OP_ERASE_MEDIA | OP_INIT_MEDIA;
    const Case cases[] = {
        {OP_DOWNLOAD, 7, "", "download", 0},
        {OP_DOWNLOAD | OP_FORMAT_DATA, 7, "",
         "read 12,read 11,erase,allocate,download,write 12,read 12,write 11,read 11,format-volumes", 0},
        {OP_DOWNLOAD | OP_FORMAT_DATA | OP_HDS, 6, "",
         "read 12,read 11,save-hds,erase,allocate,download,write 12,read 12,write 11,read 11,format-volumes,"
         "restore-hds",
         0},
        {OP_DOWNLOAD | OP_FORMAT_DATA, 3, "",
         "read 12,read 11,erase,allocate,download,format-hidden,write 12,read 12,write 11,read 11,format-volumes",
         0},
        {full | OP_HDS | OP_JANUS_INIT | OP_DATASTORE_INIT, 5, "",
         "read 12,read 11,save-hds,erase,allocate,download,format-hidden,write 12,read 12,write 11,read 11,"
         "format-volumes,restore-hds,janus-init,datastore-init",
         0},
        {full | OP_COPY_DATA2, 7, "",
         "read 12,read 11,erase,allocate,download,format-hidden,write 12,read 12,write 11,read 11,format-volumes,"
         "copy-data2",
         0},
        {OP_ERASE_MEDIA | OP_COPY_DATA2, 4, "", "read 12,read 11,erase,allocate,format-hidden,write 12,read 12,write 11,read 11", 0},
        {full, 7, "erase", "read 12,read 11,erase", -40},
        {full, 7, "allocate", "read 12,read 11,erase,allocate", -40},
        {full, 7, "download", "read 12,read 11,erase,allocate,download", -40},
        {full | OP_HDS, 7, "restore-hds",
         "read 12,read 11,save-hds,erase,allocate,download,format-hidden,write 12,read 12,write 11,read 11,format-volumes,"
         "restore-hds",
         -40},
        {OP_FORMAT_DATA | OP_HDS, 7, "save-hds", "read 12,read 11,save-hds", -40},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.steps.protocol = c.protocol;
        f.steps.failAt = c.failAt;
        const auto before = f.steps.content;
        const KvKeptImages kept = f.Kept();
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        EXPECT_EQ(update.UpdateMedia(c.flags), c.result) << c.calls;
        EXPECT_EQ(Joined(f.steps.calls), c.calls);
        // Whatever happened, the hidden content is on the player or kept.
        for (const auto& [tag, bytes] : before) {
            const std::string name = tag == 0x0C ? kSettingsImage : kJanusImage;
            std::vector<std::uint8_t> keptBytes;
            std::string why;
            const bool onPc = kept.Load(name, keptBytes, why) == 0 && keptBytes == bytes;
            EXPECT_TRUE(f.steps.content[tag] == bytes || onPc) << c.calls << " tag " << int(tag);
        }
    }
}

TEST(MediaUpdate, LogLinesAndStops) {
    struct Case {
        std::uint16_t flags;
        int stopAfterDownload;
        int stopBeforeHds;
        std::string failAt;
        std::vector<std::string> lines;
    };
    const std::uint16_t full = OP_DOWNLOAD | OP_FORMAT_DATA | OP_ERASE_MEDIA | OP_HDS | OP_JANUS_INIT;
    const Case cases[] = {
        {full, 1, 0, "",
         {"Saving drive (tag:0c) to a file.", "Erasing entire media INCLUDING the Janus drive.",
          "Setting Allocation Table."}},
        {full, 0, 1, "", {"Restoring drive (tag:0c) from a file.", " - File(1024) fits on drive(1024). Writing file..."}},
        {full, 0, 0, "", {"Restoring the HDS.", "Sending Janus Init command.", " PASS"}},
        {full, 0, 0, "erase", {"Erasing entire media INCLUDING the Janus drive.", "  FAIL"}},
        {full, 0, 0, "janus-init", {"Sending Janus Init command.", " FAIL"}},
        {OP_FORMAT_DATA | OP_DATASTORE_INIT, 0, 0, "datastore-init", {"Sending DataStore Init command.", " FAIL"}},
        {OP_FORMAT_DATA | OP_COPY_DATA2, 0, 0, "copy-data2", {"Transferring 2nd Data drive content.", " FAIL"}},
    };
    for (const Case& c : cases) {
        Fixture f(c.stopAfterDownload, c.stopBeforeHds);
        f.steps.failAt = c.failAt;
        const KvKeptImages kept = f.Kept();
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        update.UpdateMedia(c.flags);
        // The lines appear in this order, one after the other.
        auto at = f.log.lines.begin();
        for (const std::string& line : c.lines) {
            at = std::find(at, f.log.lines.end(), line);
            ASSERT_NE(at, f.log.lines.end()) << line << "\n" << Joined(f.log.lines);
        }
        if (c.stopAfterDownload) {
            EXPECT_FALSE(f.log.Has("Restoring"));
        }
        if (c.stopBeforeHds) {
            EXPECT_FALSE(f.log.Has("Restoring the HDS."));
        }
    }
}

TEST(MediaUpdate, SaveAndRestoreEdges) {
    {  // No such drive: nothing is kept, nothing restored, 0.
        Fixture f;
        f.steps.size.erase(0x0C);
        const KvKeptImages kept = f.Kept();
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        EXPECT_EQ(update.SaveDriveToFile(0x0C, kSettingsImage), 0);
        EXPECT_FALSE(kept.Has(kSettingsImage));
        EXPECT_EQ(update.RestoreDriveFromFile(0x0C, kSettingsImage), 0);
        EXPECT_TRUE(f.steps.calls.empty());
    }
    {  // A kept image larger than the new drive stays, with path and reason.
        Fixture f;
        const KvKeptImages kept = f.Kept();
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        ASSERT_EQ(update.SaveDriveToFile(0x0B, kJanusImage), 0);
        f.steps.size[0x0B] = 1024;
        EXPECT_EQ(update.RestoreDriveFromFile(0x0B, kJanusImage), 0);
        EXPECT_TRUE(kept.Has(kJanusImage));
        EXPECT_TRUE(f.log.Has(" - File(2048) does NOT fit on drive(1024). Skipping restore drive(tag: 0b)."));
        ASSERT_EQ(update.Notes().size(), 1u);
        EXPECT_NE(update.Notes()[0].find(kept.PathOf(kJanusImage).string()), std::string::npos);
        EXPECT_NE(update.Notes()[0].find("larger than the drive"), std::string::npos);
    }
    {  // A file that cannot be created ends the update before the erase.
        Fixture f;
        std::ofstream(f.dir.path() / "blocked") << "a file where the folder would be";
        const KvKeptImages kept(f.dir.path() / "blocked", "0011aabb");
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        EXPECT_EQ(update.UpdateMedia(OP_DOWNLOAD | OP_FORMAT_DATA | OP_ERASE_MEDIA), kKeptImageFailed);
        EXPECT_EQ(Joined(f.steps.calls), "read 12");
        EXPECT_TRUE(f.log.Has("  FAIL"));
    }
    {  // With no folder to keep them in, the HDS files stop the update before the erase.
        Fixture f;
        f.steps.size.erase(0x0C);
        f.steps.size.erase(0x0B);
        const KvKeptImages kept(f.dir.path(), "");
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        EXPECT_EQ(update.UpdateMedia(OP_DOWNLOAD | OP_FORMAT_DATA | OP_HDS), kKeptImageFailed);
        EXPECT_TRUE(f.steps.calls.empty());
    }
    {  // A short read from the player is an error, never an image.
        Fixture f;
        f.steps.readError = -40;
        const KvKeptImages kept = f.Kept();
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        EXPECT_EQ(update.UpdateMedia(OP_DOWNLOAD | OP_ERASE_MEDIA), -40);
        EXPECT_EQ(Joined(f.steps.calls), "read 12");
    }
    {  // The player reads back something else: the image stays, -13.
        Fixture f;
        const KvKeptImages kept = f.Kept();
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        ASSERT_EQ(update.SaveDriveToFile(0x0C, kSettingsImage), 0);
        f.steps.corruptReads = true;
        EXPECT_EQ(update.RestoreDriveFromFile(0x0C, kSettingsImage), kKeptImageFailed);
        EXPECT_TRUE(kept.Has(kSettingsImage));
        EXPECT_NE(update.Notes().at(0).find("read back different"), std::string::npos);
    }
    {  // A write that fails keeps the image and gives its error.
        Fixture f;
        const KvKeptImages kept = f.Kept();
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        ASSERT_EQ(update.SaveDriveToFile(0x0C, kSettingsImage), 0);
        f.steps.writeError = -40;
        EXPECT_EQ(update.RestoreDriveFromFile(0x0C, kSettingsImage), -40);
        EXPECT_TRUE(kept.Has(kSettingsImage));
    }
    {  // The settings drive goes back even when the new firmware brings no
       // content of its own for it.
        Fixture f;
        const KvKeptImages kept = f.Kept();
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        ASSERT_EQ(update.SaveDriveToFile(0x0C, kSettingsImage), 0);
        f.steps.settingsDrive = false;
        f.steps.content[0x0C].assign(1024, 0);
        EXPECT_EQ(update.RestoreDriveFromFile(0x0C, kSettingsImage), 0);
        EXPECT_FALSE(kept.Has(kSettingsImage));
        EXPECT_EQ(f.steps.content[0x0C], std::vector<std::uint8_t>(1024, 0xC5));
    }
    {  // HDS files: none on a media without a data drive; those left by an
       // interrupted update are not saved over (the player's files are only
       // added to them, see below), and go back.
        Fixture f;
        f.steps.size.erase(0x0A);
        const KvKeptImages kept = f.Kept();
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        EXPECT_EQ(update.UpdateMedia(OP_FORMAT_DATA | OP_ERASE_MEDIA | OP_HDS), 0);
        EXPECT_EQ(std::count(f.steps.calls.begin(), f.steps.calls.end(), "save-hds"), 0);
        EXPECT_EQ(std::count(f.steps.calls.begin(), f.steps.calls.end(), "restore-hds"), 0);
        f.steps.size[0x0A] = 1 << 20;
        f.steps.calls.clear();
        fs::create_directories(kept.PathOf(kHdsFolderName));
        std::ofstream(kept.PathOf(kHdsFolderName) / "a.hds") << "kept";
        f.steps.failAt = "erase";
        EXPECT_EQ(update.UpdateMedia(OP_FORMAT_DATA | OP_HDS), -40);
        {  // closed before the next update: Windows removes no file that is open
            std::ifstream left(kept.PathOf(kHdsFolderName) / "a.hds");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(left), {}), "kept");
        }
        f.steps.failAt.clear();
        f.steps.calls.clear();
        EXPECT_EQ(update.UpdateMedia(OP_FORMAT_DATA | OP_HDS), 0);
        EXPECT_EQ(std::count(f.steps.calls.begin(), f.steps.calls.end(), "restore-hds"), 1);
        EXPECT_TRUE(f.log.Has("HDS left by an interrupted update"));
    }
}

TEST(MediaUpdate, KeptImagesBelongToTheirPlayer) {
    Fixture f;
    const std::vector<std::uint8_t> original(1024, 0xC5);
    {  // An update interrupted after the erase leaves the image.
        const KvKeptImages kept = f.Kept("aa");
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        f.steps.failAt = "download";
        EXPECT_EQ(update.UpdateMedia(OP_DOWNLOAD | OP_FORMAT_DATA | OP_ERASE_MEDIA), -40);
        EXPECT_EQ(f.steps.content[0x0C], std::vector<std::uint8_t>(1024, 0));
        EXPECT_TRUE(kept.Has(kSettingsImage));
    }
    {  // Another player's update never sees it.
        FakeSteps other;
        const KvKeptImages kept = f.Kept("bb");
        KvMediaUpdate update(*f.rig.updater, other, kept);
        EXPECT_EQ(update.UpdateMedia(OP_DOWNLOAD | OP_FORMAT_DATA | OP_ERASE_MEDIA), 0);
        EXPECT_FALSE(kept.Has(kSettingsImage));
        EXPECT_TRUE(f.Kept("aa").Has(kSettingsImage));
    }
    {  // The next update of the same player keeps the old image (not the
       // erased drive) and writes it back after the re-allocation.
        f.steps.failAt.clear();
        f.steps.calls.clear();
        const KvKeptImages kept = f.Kept("aa");
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        EXPECT_EQ(update.UpdateMedia(OP_DOWNLOAD | OP_FORMAT_DATA | OP_ERASE_MEDIA), 0);
        EXPECT_EQ(f.steps.content[0x0C], original);
        EXPECT_FALSE(kept.Has(kSettingsImage));
        EXPECT_TRUE(f.log.Has("left by an interrupted update"));
    }
}

// The HDS files count as kept only as a complete set, stay on the PC when
// they do not go back (named in Kept() with why), and images saved by an
// update that failed before its erase are forgotten (the player holds them),
// never those an interrupted update left.
TEST(MediaUpdate, HdsFilesAndImagesOfAFailedUpdate) {
    const std::uint16_t flags = OP_DOWNLOAD | OP_FORMAT_DATA | OP_ERASE_MEDIA | OP_HDS;
    {  // A save cut off half-way leaves nothing a later update would take as kept.
        Fixture f;
        f.steps.failAt = "save-hds";
        const KvKeptImages kept = f.Kept();
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        EXPECT_EQ(update.UpdateMedia(flags), -40);
        EXPECT_TRUE(kept.Files().empty()) << ::testing::PrintToString(kept.Files());
        EXPECT_FALSE(fs::exists(kept.PathOf(kHdsFolderName)));
        EXPECT_FALSE(fs::exists(kept.PathOf(std::string(kHdsFolderName) + ".part")));
        f.steps.failAt.clear();
        f.steps.calls.clear();
        EXPECT_EQ(update.UpdateMedia(flags), 0);
        EXPECT_EQ(std::count(f.steps.calls.begin(), f.steps.calls.end(), "save-hds"), 1) << "saved again";
        EXPECT_TRUE(kept.Files().empty());
    }
    {  // A restore that fails keeps the files, with path and reason.
        Fixture f;
        f.steps.failAt = "restore-hds";
        const KvKeptImages kept = f.Kept();
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        EXPECT_EQ(update.UpdateMedia(flags), -40);
        const fs::path file = kept.PathOf(kHdsFolderName) / "a.hds";
        EXPECT_EQ(kept.Files(), std::vector<fs::path>{file});
        ASSERT_EQ(update.Kept().size(), 1u);
        EXPECT_EQ(update.Kept()[0].path, file);
        EXPECT_EQ(update.Kept()[0].why, "restoring the HDS failed (-40)");
        EXPECT_TRUE(f.log.Has(" - Kept " + file.string() + ": restoring the HDS failed (-40)"));
    }
    {  // Failed before the erase: this update's images go, older ones stay.
        Fixture f;
        const KvKeptImages kept = f.Kept();
        std::string why;
        ASSERT_EQ(kept.Keep(kJanusImage, std::vector<std::uint8_t>(2048, 0x11), why), 0) << why;
        f.steps.failAt = "save-hds";
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        EXPECT_EQ(update.UpdateMedia(flags), -40);
        EXPECT_FALSE(kept.Has(kSettingsImage));
        EXPECT_TRUE(kept.Has(kJanusImage));
    }
    {  // HDS files an interrupted update left win over the player's files of
       // the same name; the player's other files join them before the erase.
        Fixture f;
        const KvKeptImages kept = f.Kept();
        const fs::path hds = kept.PathOf(kHdsFolderName);
        fs::create_directories(hds);
        std::ofstream(hds / "A.HDS") << "kept";
        std::ofstream(hds / "b.hds") << "b";
        f.steps.hdsFiles = {{"a.hds", "newer"}, {"c.hds", "c"}};
        f.steps.failAt = "erase";
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        EXPECT_EQ(update.UpdateMedia(flags), -40);
        std::map<std::string, std::string> files;
        for (const fs::path& file : kept.Files())
            if (file.parent_path() == hds) {
                std::ifstream in(file);
                files[file.filename().string()].assign(std::istreambuf_iterator<char>(in), {});
            }
        EXPECT_EQ(files, (std::map<std::string, std::string>{{"A.HDS", "kept"}, {"b.hds", "b"}, {"c.hds", "c"}}));
        EXPECT_FALSE(fs::exists(kept.PathOf(std::string(kHdsFolderName) + ".part")));
    }
    {  // Failed at the erase itself: the player may have lost them; all stay.
        Fixture f;
        f.steps.failAt = "erase";
        const KvKeptImages kept = f.Kept();
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        EXPECT_EQ(update.UpdateMedia(flags), -40);
        EXPECT_TRUE(kept.Has(kSettingsImage));
        EXPECT_TRUE(kept.Has(kJanusImage));
        EXPECT_TRUE(fs::exists(kept.PathOf(kHdsFolderName) / "a.hds"));
    }
}

// A file the save could not keep stops the update before the erase unless
// the question says go on; either way the file is named.
TEST(MediaUpdate, UnkeptHdsFilesStopBeforeTheErase) {
    const std::uint16_t flags = OP_DOWNLOAD | OP_FORMAT_DATA | OP_ERASE_MEDIA | OP_HDS;
    struct Case {
        const char* name;
        bool asked;  // a question is there to ask
        bool answer;
        int result;
        bool erased;
    } cases[] = {
        {"no_question", false, false, kErrUnreadableFile, false},
        {"answered_no", true, false, kErrUnreadableFile, false},
        {"answered_yes", true, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.steps.unkept = {{"B\x1b[2J.HDS", "its chain of clusters runs in a loop (cluster 7)"}};
        const KvKeptImages kept = f.Kept();
        KvMediaUpdate update(*f.rig.updater, f.steps, kept);
        std::vector<std::string> askedAbout;
        if (c.asked)
            update.goOnWithout = [&](const std::vector<KvUnkeptFile>& files) {
                for (const KvUnkeptFile& file : files)
                    askedAbout.push_back(file.name);
                return c.answer;
            };
        EXPECT_EQ(update.UpdateMedia(flags), c.result);
        EXPECT_EQ(std::count(f.steps.calls.begin(), f.steps.calls.end(), "erase"), c.erased ? 1 : 0);
        EXPECT_EQ(askedAbout, c.asked ? std::vector<std::string>{"B\x1b[2J.HDS"} : std::vector<std::string>{});
        ASSERT_EQ(update.LeftOut().size(), 1u);
        EXPECT_EQ(update.LeftOut()[0].name, "B\x1b[2J.HDS");
        // Named in the log, escaped for a terminal.
        EXPECT_TRUE(f.log.Has(" - Cannot keep B\\x1B[2J.HDS of the player: its chain of clusters runs in a loop "
                              "(cluster 7)."));
        // Stopped: the player holds everything still, so nothing stays kept.
        if (!c.erased) {
            EXPECT_TRUE(kept.Files().empty()) << ::testing::PrintToString(kept.Files());
        }
    }
}

TEST(KeptImages, FolderAndNames) {
    hvx::testing::temp_folder dir;
    EXPECT_EQ(KvKeptImages::PlayerFolderName({0x00, 0xAB, 0x12}), "00ab12");
    EXPECT_EQ(KvKeptImages::PlayerFolderName({0x01}, 0x3780), "chip3780-01");
    // Nothing to name the folder by: nothing is kept, never in the current directory.
    const KvKeptImages none(dir.path(), "../");
    std::string why;
    EXPECT_EQ(none.Keep("x.bin", {1, 2}, why), kKeptImageFailed);
    EXPECT_FALSE(fs::exists(fs::current_path() / "x.bin"));
    const KvKeptImages kept(dir.path(), "p1");
    ASSERT_EQ(kept.Keep("x.bin", {1, 2, 3}, why), 0) << why;
    EXPECT_FALSE(fs::exists(kept.PathOf("x.bin.part")));
    std::vector<std::uint8_t> back;
    EXPECT_EQ(kept.Load("x.bin", back, why), 0);
    EXPECT_EQ(back, (std::vector<std::uint8_t>{1, 2, 3}));
}

}  // namespace
