/*
 * Follows a drive table from its text rows to the answers given by the configuration.
 * ParseDriveEntry is first checked alone, field by field; the fixture tests then put rows or
 * single values into a resource module, load the configuration from it and query the result.
 * Loading adds an updater entry behind the configured rows, which can be queried by index but is
 * left out of EntryCount and the dump. Several tests preset their output variables, because some
 * getters leave them untouched when a value is absent or unusable.
 */
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/app/tests/updater_test_support.h"

#include <gtest/gtest.h>
#include <optional>

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

// One row of text with the fields expected from it; problem says whether the parser has to report
// something as well.
struct ParseCase {
    const char* text;
    const char* file;
    const char* description;
    int type;
    int tag;
    unsigned sizeKB;
    bool problem;
};

// Missing or empty trailing fields become 0 without a report. A field that cannot be read also
// becomes 0 but is reported, and parsing goes on: in "x,y,one,0x0A,0" the type falls to 0 while
// the tag is still 0x0A. Tags are hexadecimal with or without 0x, so 50 means 0x50, and 0x1FF is
// refused because a tag is one byte. A type of -1 is accepted, a size of -5 is not.
TEST(DriveEntryParsing, FieldsDefaultsAndBadInput) {
    const ParseCase cases[] = {
        {",Hidden 2,2,0x0C,0", "", "Hidden 2", 2, 0x0C, 0, false},
        {"firmware.sb,Firmware Img 1,1,0x50,0", "firmware.sb", "Firmware Img 1", 1, 0x50, 0, false},
        {"stmp.sb,Only two", "stmp.sb", "Only two", 0, 0, 0, false},
        {"a.sb,Sized,1,50,1024 trailing words", "a.sb", "Sized", 1, 0x50, 1024, false},
        {"", "", "", 0, 0, 0, false},
        {"x,y,,,", "x", "y", 0, 0, 0, false},
        {"x,y,one,0x0A,0", "x", "y", 0, 0x0A, 0, true},
        {"x,y,1,0x1FF,0", "x", "y", 1, 0, 0, true},
        {"x,y,1,0xZZ,0", "x", "y", 1, 0, 0, true},
        {"x,y,1,0x50,-5", "x", "y", 1, 0x50, 0, true},
        {"x,y,-1,0x50,0", "x", "y", -1, 0x50, 0, false},
        {"x,desc, with, commas", "x", "desc", 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> problems;
        DriveEntry e = ParseDriveEntry(c.text, &problems);
        EXPECT_EQ(e.file, c.file);
        EXPECT_EQ(e.description, c.description);
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.tag, c.tag);
        EXPECT_EQ(e.sizeKB, c.sizeKB);
        // Only the presence of a report is compared, so its wording and the number of reports may
        // change freely.
        EXPECT_EQ(!problems.empty(), c.problem);
    }
}

// A 300-character name is cut to 259 characters and reported once; the row itself is kept.
TEST(DriveEntryParsing, LongNamesAreBounded) {
    std::vector<std::string> problems;
    DriveEntry e = ParseDriveEntry(std::string(300, 'f') + ",d,1,0x50,0", &problems);
    EXPECT_EQ(e.file.size(), 259u);
    EXPECT_EQ(problems.size(), 1u);
}

// Tests change module_ first and load afterwards. resource_ is declared after config_, whose
// address it receives, so it is destroyed before config_.
class ConfigFixture : public ::testing::Test {
protected:
    void LoadWith(const std::vector<std::string>& entries) {
        SetDriveTable(module_, entries);
        Load();
    }
    // Can be called repeatedly in one test; each call builds a new resource over the current
    // module_ and hands it to config_. The ASSERT only leaves this helper when it fails, so the
    // calling test would still run on.
    void Load() {
        resource_ = std::make_unique<CKvResource>(&config_, 0x0409, module_);
        ASSERT_EQ(config_.Load(resource_.get()), 0);
    }
    ResourceModule module_ = TestModule();
    CKvConfigInfo config_;
    std::unique_ptr<CKvResource> resource_;
};

// Pins the values of the test module as it comes, with no edits. Other tests rely on them, for
// instance on the six rows and on ForceRecovery being 1.
TEST_F(ConfigFixture, DeliveredValues) {
    Load();
    EXPECT_EQ(config_.EntryCount(), 6);
    EXPECT_EQ(config_.RecoverMtpAndLimited(), 1);
    EXPECT_EQ(config_.ForceRecovery(), 1);
    EXPECT_EQ(config_.FilesFirst(), 1);
    EXPECT_EQ(config_.DialogLayout(), 3);
    EXPECT_EQ(config_.FileSystem(), 2);
    EXPECT_EQ(config_.SplashAboutBox(), 1);
    EXPECT_EQ(config_.SplashBitmapId(), 0x6D);
    EXPECT_EQ(config_.TwoDataDrives(), 0);
    EXPECT_TRUE(config_.IsSdk5());
    EXPECT_FALSE(config_.IsSdk3());
    std::string text;
    EXPECT_EQ(config_.Title(text), 0);
    EXPECT_EQ(text, "Firmware Update");
    config_.DeviceVendorText(text);
    EXPECT_EQ(text, "Orvane");
    config_.DeviceProductText(text);
    EXPECT_EQ(text, "SDK Device");
    config_.VolumeLabel(text);
    EXPECT_EQ(text, "");
    std::uint16_t id = 0;
    config_.MtpVendorId(id);
    EXPECT_EQ(id, 0x2A7B);
    config_.MtpProductId(id);
    EXPECT_EQ(id, 0xA010);
    config_.MtpAltProductId(id);
    EXPECT_EQ(id, 0x8000);
    // The presets differ from the values looked for, which tells a value that was read (0) from
    // one left alone (7).
    int autostart = -1, autoquit = 7;
    config_.AutostartDefault(autostart);
    config_.AutoquitDefault(autoquit);
    EXPECT_EQ(autostart, 0);
    EXPECT_EQ(autoquit, 7);  // id 200 is absent: the reader's default stays
    std::vector<std::uint16_t> languages{1};
    config_.LanguageList(languages);
    EXPECT_TRUE(languages.empty());  // id 152 = 0: no list
    EXPECT_EQ(resource_->GetVersionString(), "1.824.0.000");
    ASSERT_TRUE(resource_->Module().FindNamed(kInfoResourceType, "IDR_CFG_AUTOCOSE", kLanguageInvariant));
}

// The list length is the smaller of the count in id 152 and the whole 16-bit ids in id 150. Three
// bytes with a count of 2 therefore give one id, and 0xFFFFFFFF over four bytes gives two.
TEST_F(ConfigFixture, LanguageListReadsAsManyIdsAsCountedAndPresent) {
    const std::vector<std::uint8_t> two = {0x09, 0x04, 0x07, 0x04};  // the delivered 4-byte width
    std::vector<std::uint8_t> wide(40, 0);
    wide[0] = 0x0C;
    wide[1] = 0x04;
    wide[2] = 0x04;
    wide[3] = 0x08;
    struct Case {
        const char* name;
        std::optional<std::vector<std::uint8_t>> ids;
        std::uint32_t count;
        std::vector<std::uint16_t> expected;
    } cases[] = {
        {"count 1 of a 4-byte value", two, 1, {0x0409}},
        {"count 2 of a 4-byte value", two, 2, {0x0409, 0x0407}},
        {"count beyond the value", two, 3, {0x0409, 0x0407}},
        {"count 0: no list", two, 0, {}},
        {"a wider value", wide, 2, {0x040C, 0x0804}},
        {"an odd byte is no id", std::vector<std::uint8_t>{0x09, 0x04, 0x07}, 2, {0x0409}},
        {"a huge count", two, 0xFFFFFFFF, {0x0409, 0x0407}},
        {"no value", std::nullopt, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // module_ keeps its values from one case to the next, so the case without a value has to
        // remove the one set before it.
        if (c.ids)
            SetInfo(module_, 150, *c.ids);
        else
            module_.Remove(kInfoResourceType, 150, kLanguageInvariant);
        SetInfo(module_, 152, Le(c.count, 4));
        Load();
        // The preset id must be gone afterwards: the list is replaced, or emptied, but not
        // appended to.
        std::vector<std::uint16_t> languages{0x1234};
        EXPECT_EQ(config_.LanguageList(languages), 0);
        EXPECT_EQ(languages, c.expected);
    }
}

// The updater entry at index 6 does not appear. Rows without a file show <0> as their size, while
// rows with a file and size 0 show <file_size>.
TEST_F(ConfigFixture, DeliveredDumpListsConfiguredEntriesOnly) {
    Load();
    EXPECT_EQ(config_.DumpDriveTable(),
              "gDriveArray[6]\n\n"
              "[0x0A] Data_t,        \"Data\", <>, <0>\n"
              "[0x0B] HiddenData_t,  \"Janus Drive\", <>, <0>\n"
              "[0x0C] HiddenData_t,  \"Hidden 2\", <>, <0>\n"
              "[0x50] System_t,      \"Firmware Img 1\", <firmware.sb>, <file_size>\n"
              "[0x60] System_t,      \"Firmware Img 2\", <firmware.sb>, <file_size>\n"
              "[0x70] System_t,      \"Firmware Img 3\", <firmware.sb>, <file_size>\n");
}

// Type -1 and the unlisted type 9 get different names. A configured size is printed in hexadecimal
// KB, so 16 becomes 0x10.
TEST_F(ConfigFixture, DumpTypeNamesAndSizes) {
    LoadWith({"f,NV,3,0x20,16", "f,Bad,-1,0x21,0", "f,Odd,9,0x22,0", "h,Hidden file,2,0x0C,0"});
    EXPECT_EQ(config_.DumpDriveTable(),
              "gDriveArray[4]\n\n"
              "[0x20] NonVolatile_t, \"NV\", <f>, <0x10 KB>\n"
              "[0x21] Invalid_t,     \"Bad\", <f>, <file_size>\n"
              "[0x22] Unknown_t,     \"Odd\", <f>, <file_size>\n"
              "[0x0C] HiddenData_t,  \"Hidden file\", <h>, <file_size>\n");
}

// The updater entry sits one past the last row: index 2 after two rows, index 3 after three. A
// second data drive changes its file name from updater.sb to recover2DD.sb.
TEST_F(ConfigFixture, UpdaterEntryDependsOnDataDriveCount) {
    LoadWith({",Data,0,0x0A,0", "firmware.sb,Img,1,0x50,0"});
    std::string file;
    ASSERT_EQ(config_.FileNameOf(2, file), 0);
    EXPECT_EQ(file, "updater.sb");
    EXPECT_EQ(config_.TwoDataDrives(), 0);

    LoadWith({",Data,0,0x0A,0", ",Data 2,0,0x1A,0", "firmware.sb,Img,1,0x50,0"});
    ASSERT_EQ(config_.FileNameOf(3, file), 0);
    EXPECT_EQ(file, "recover2DD.sb");
    EXPECT_EQ(config_.TwoDataDrives(), 1);
    std::uint8_t tag = 0;
    config_.TagOf(3, tag);
    EXPECT_EQ(tag, 0xFF);
}

// Indexes 0 to 5 are the configured rows, 6 is the updater entry and 7 is out of range. The
// updater entry has type 1 like the system drives, yet CountSystemDrives still gives 3.
TEST_F(ConfigFixture, QueriesOverTheTable) {
    Load();
    int n = 0;
    config_.CountSystemDrives(n);
    EXPECT_EQ(n, 3);
    config_.CountDataDrives(n);
    EXPECT_EQ(n, 1);
    config_.CountHiddenDrives(n);
    EXPECT_EQ(n, 2);

    std::string text;
    EXPECT_EQ(config_.FileNameOf(0, text), -4);  // data drive
    EXPECT_EQ(config_.DescriptionOf(1, text), 0);
    EXPECT_EQ(text, "Janus Drive");
    EXPECT_EQ(config_.FileNameOf(7, text), -9);
    EXPECT_EQ(config_.FileNameOf(-1, text), -9);
    std::int8_t type = 0;
    EXPECT_EQ(config_.TypeOf(6, type), 0);  // the updater entry
    EXPECT_EQ(type, 1);
    std::uint64_t size = 1;
    EXPECT_EQ(config_.SizeOf(3, size), 0);
    EXPECT_EQ(size, 0u);

    std::uint8_t index = 0;
    EXPECT_EQ(config_.FindFirstImage(index), 0);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(config_.FindEmptyTag(index), -4);
    // FindTag returns the index itself, with 0xFF standing for not found, unlike the finders that
    // return an error code and fill an argument.
    EXPECT_EQ(config_.FindTag(0x0B), 1);
    EXPECT_EQ(config_.FindTag(0x99), 0xFF);
    index = 0;
    config_.FindUpdaterEntry(index);
    EXPECT_EQ(index, 6);
}

// The row gives 2048 KB, and SizeOf answers in bytes: 2048 * 1024 = 2097152.
TEST_F(ConfigFixture, SizesAreKibTimes1024) {
    LoadWith({"f,Sized,1,0x50,2048"});
    std::uint64_t size = 0;
    config_.SizeOf(0, size);
    EXPECT_EQ(size, 2048u * 1024u);
}

// A configured row tagged 0xFE wins over the entry added behind the table, so the answer is 0 and
// not 1.
TEST_F(ConfigFixture, UpdaterEntryAcceptsTagFEAndKeepsPresetWhenNone) {
    LoadWith({"a,A,1,0xFE,0"});
    std::uint8_t index = 0xFF;
    config_.FindUpdaterEntry(index);
    EXPECT_EQ(index, 0);

    CKvConfigInfo unloaded;
    index = 0x42;
    unloaded.FindUpdaterEntry(index);  // no table at all
    EXPECT_EQ(index, 0x42);
}

// The file field of the data row tagged 0x1A serves as the folder name here, not as an image file.
TEST_F(ConfigFixture, SecondDriveFolderFromTag1A) {
    LoadWith({",Data,0,0x0A,0", "content,Data 2,0,0x1A,0"});
    EXPECT_EQ(config_.HasSecondDriveFolder(), 1);
    EXPECT_EQ(config_.SecondDriveFolder(), "content");
}

// A value of the wrong length is ignored as a whole, not cut or widened. Reading the single byte
// of id 187 would give 0, so ForceRecovery staying 1 shows that it was not used.
TEST_F(ConfigFixture, OversizedOrShortValuesKeepDefaults) {
    SetInfo(module_, 177, Utf16(std::string(70, 'T')));  // 142 bytes: over the 130-byte limit
    SetInfo(module_, 190, Le(2, 8));                       // 8 bytes where 4 are allowed
    SetInfo(module_, 187, Le(0, 1));                       // too short to be a 32-bit value
    Load();
    std::string title = "unchanged";
    config_.Title(title);
    EXPECT_EQ(title, "unchanged");
    EXPECT_EQ(config_.DialogLayout(), 0);
    EXPECT_EQ(config_.ForceRecovery(), 1);
}

// Bad rows keep their places in the table, so the count stays at three and later indexes do not
// shift. Load still returns 0; the reports are the only sign.
TEST_F(ConfigFixture, MalformedEntriesLoadAndAreReported) {
    LoadWith({"garbage", "x,y,notatype,0xQQ,big", ""});
    EXPECT_EQ(config_.EntryCount(), 3);
    EXPECT_EQ(config_.DriveTableProblems().size(), 3u);
}

// Getters that fill an argument fail with -28 when no resource was loaded, while those that return
// their value fall back to a default. TypeOf gives -9 instead, since index 0 is outside an empty
// table.
TEST(ConfigWithoutResource, TextGettersFailWith28) {
    CKvConfigInfo config;
    std::string text;
    std::uint16_t id = 0;
    int value = 0;
    EXPECT_EQ(config.Title(text), -28);
    EXPECT_EQ(config.MtpVendorId(id), -28);
    EXPECT_EQ(config.AutostartDefault(value), -28);
    EXPECT_EQ(config.FileSystem(), 1);
    EXPECT_EQ(config.FilesFirst(), 1);
    EXPECT_EQ(config.DialogLayout(), 0);
    std::int8_t type;
    EXPECT_EQ(config.TypeOf(0, type), -9);
    EXPECT_EQ(std::string(CKvConfigInfo::ProgramFileName()), "KvUpdaterApp.exe");
    EXPECT_EQ(std::string(CKvConfigInfo::SecondDriveFolderDefault()), "recover");
}

}  // namespace
