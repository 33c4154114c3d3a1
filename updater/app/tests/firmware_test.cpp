/*
 * Checks how firmware versions are decoded and compared, how they are read out of an image, and
 * where that image is taken from. The fixture connects configuration, resource and updater over a
 * small drive table. A test plants files or bound resources under the names in that table, builds
 * a CKvFwComponent by table index, and reads its error, kind and versions. A failed load shows
 * both in the component's GetLastError and in the updater's Error. After a change to module_ the
 * fixture has to be loaded again, whereas a changed file is seen by the next component.
 */
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_fw_component.h"
#include "updater/app/kv_fw_resource_id.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/tests/special_files.h"
#include "updater/app/tests/updater_test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

// With true as second argument SetMajor reads its number as BCD, so 0x0123 means 123. Only the low
// 16 bits count, which makes 0x10123 the same 123.
TEST(VersionInfo, BcdNewerThanAndText) {
    struct Bcd {
        unsigned raw;
        unsigned value;
    } bcd[] = {{0x0123, 123}, {0x0002, 2}, {0x1000, 1000}, {0x9999, 9999}, {0x10123, 123}};
    for (auto c : bcd) {
        CKvVersionInfo v;
        v.SetMajor(c.raw, true);
        EXPECT_EQ(v.Major(), c.value) << std::hex << c.raw;
    }
    auto make = [](unsigned a, unsigned b, unsigned c) {
        CKvVersionInfo v;
        v.SetMajor(a);
        v.SetMinor(b);
        v.SetRevision(c);
        return v;
    };
    // Equal versions are not newer. The first differing part decides, so 2.0.0 beats 1.999.999.
    EXPECT_FALSE(make(1, 2, 3).IsNewerThan(make(1, 2, 3)));
    EXPECT_TRUE(make(1, 3, 0).IsNewerThan(make(1, 2, 9)));
    EXPECT_FALSE(make(1, 2, 9).IsNewerThan(make(1, 3, 0)));
    EXPECT_TRUE(make(2, 0, 0).IsNewerThan(make(1, 999, 999)));
    EXPECT_TRUE(make(1, 2, 4).IsNewerThan(make(1, 2, 3)));
    EXPECT_EQ(make(1, 2, 3).ToString(), "001.002.003");
    EXPECT_EQ(CKvVersionInfo().ToString(), "000.000.000");
    // Plain numbers are cut to 16 bits as well: 70000 becomes 4464.
    EXPECT_EQ(make(70000, 0, 0).Major(), 70000 & 0xFFFF);
}

// A header with the given signatures and BCD version fields at `base`.
std::vector<std::uint8_t> Header(const char* at14, const char* at34, std::size_t base, std::uint16_t flags = 0,
                                 std::size_t size = 512) {
    // The size must reach past 0x1B for the flags, and past 0x37 when the second signature is
    // given, since those writes are not bounded.
    std::vector<std::uint8_t> h(size, 0);
    if (at14)
        std::memcpy(h.data() + 0x14, at14, 4);
    if (at34)
        std::memcpy(h.data() + 0x34, at34, 4);
    // Three product parts followed by three component parts, in BCD. They read back as
    // 001.203.1000 and 004.005.006, because the text pads to three digits but does not cut a
    // fourth.
    const std::uint16_t fields[] = {0x0001, 0x0203, 0x1000, 0x0004, 0x0005, 0x0006};
    // Each part takes a four-byte slot, of which only the first two bytes are written, high byte
    // first. From base 0x40 the slots start at 0x40, 0x44 and so on up to 0x54.
    for (int i = 0; i < 6; ++i) {
        // Lets a caller ask for a header cut short: at size 0x50 the fifth part would start at
        // 0x50 and is dropped.
        if (base + 4 * i + 1 >= size)
            break;
        h[base + 4 * i] = static_cast<std::uint8_t>(fields[i] >> 8);
        h[base + 4 * i + 1] = static_cast<std::uint8_t>(fields[i]);
    }
    // The flags are stored low byte first, unlike the version parts. With base 0x18 they land in
    // the unused half of the first slot, so they do not damage a version.
    h[0x1A] = static_cast<std::uint8_t>(flags);
    h[0x1B] = static_cast<std::uint8_t>(flags >> 8);
    return h;
}

// Binary mode keeps the bytes as given; newline translation on Windows would change both size and
// content.
void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
void WriteFile(const std::string& name, const std::string& text) {
    WriteFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The updater is declared last and so destroyed first, before the resource and the configuration
// whose addresses it was given.
class FirmwareFixture : public ::testing::Test {
protected:
    // The order matters: the configuration reads its values from the resource, and the updater is
    // built on the loaded configuration before the resource is attached.
    void Load() {
        resource_ = std::make_unique<CKvResource>(&config_, 0x0409, module_);
        config_.Load(resource_.get());
        updater_ = std::make_unique<CKvUpdater>(&config_);
        updater_->AttachResource(resource_.get());
    }
    // Indexes used by the tests: 0 is the data drive, 1 is one.sb, 2 is two.sb, and 3 is the
    // updater entry added behind the rows, with the file updater.sb.
    void SetUp() override {
        SetDriveTable(module_, {",Data,0,0x0A,0", "one.sb,Img 1,1,0x50,0", "two.sb,Img 2,1,0x60,0"});
        Load();
    }
    ScratchFolder folder_;
    ResourceModule module_ = TestModule();
    CKvConfigInfo config_;
    std::unique_ptr<CKvResource> resource_;
    std::unique_ptr<CKvUpdater> updater_;
};

// Kind 7 needs QRNX together with the second signature, with versions at 0x40. The two short forms
// give kind 6 with versions at 0x18, and RSRC stays 6 even with the second signature. Everything
// else is kind 1: versions are looked for as text, and stay zero without an error when there are
// none.
TEST_F(FirmwareFixture, KindsAndVersionFields) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> content;
        int kind;
        const char* product;
        const char* component;
    } cases[] = {
        {"full", Header("QRNX", "mzdk", 0x40), 7, "001.203.1000", "004.005.006"},
        {"short QRNX", Header("QRNX", nullptr, 0x18), 6, "001.203.1000", "004.005.006"},
        {"RSRC", Header("RSRC", "mzdk", 0x18), 6, "001.203.1000", "004.005.006"},
        {"text", {}, 1, "002.004.017", "003.000.001"},
        {"unknown", std::vector<std::uint8_t>(200, 0x5A), 1, "000.000.000", "000.000.000"},
    };
    const std::string text = "Some header\nProduct Version: 2.4.17\nComponent Version: 3.0.1\n";
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty content marks the text case, which is filled in here so that the size check below
        // compares the real bytes.
        if (c.content.empty())
            c.content.assign(text.begin(), text.end());
        WriteFile("one.sb", c.content);
        CKvFwComponent component(updater_.get(), 1, 0x0409);
        ASSERT_EQ(component.GetLastError(), 0);
        EXPECT_EQ(component.Kind(), c.kind);
        CKvVersionInfo product, comp;
        component.ProductVersion(product);
        component.ComponentVersion(comp);
        EXPECT_EQ(product.ToString(), c.product);
        EXPECT_EQ(comp.ToString(), c.component);
        EXPECT_EQ(component.Size(), c.content.size());
        EXPECT_FALSE(component.FromResource());
    }
}

// Loading an image has a side effect on the shared configuration: its header flags are stored
// there.
TEST_F(FirmwareFixture, FullHeaderSetsFlagsExceptForTheUpdaterEntry) {
    WriteFile("one.sb", Header("QRNX", "mzdk", 0x40, 0x0100));
    CKvFwComponent image(updater_.get(), 1, 0x0409);
    EXPECT_EQ(config_.FirmwareHeaderFlags(), 0x0100);

    // Cleared first, so that a non-zero value afterwards could only come from the updater image.
    // The ASSERT on its load rules out a zero that is merely the result of a failure.
    config_.SetFirmwareHeaderFlags(0);
    WriteFile("updater.sb", Header("QRNX", "mzdk", 0x40, 0x0100));
    CKvFwComponent updaterImage(updater_.get(), 3, 0x0409);
    ASSERT_EQ(updaterImage.GetLastError(), 0);
    EXPECT_EQ(config_.FirmwareHeaderFlags(), 0);
}

TEST_F(FirmwareFixture, MissingTruncatedAndNamelessFiles) {
    // There is neither a file nor a bound image here, so the load ends with -11 and leaves code,
    // index and object name in the updater's error.
    CKvFwComponent missing(updater_.get(), 1, 0x0409);
    EXPECT_EQ(missing.GetLastError(), -11);
    EXPECT_EQ(updater_->Error().Code(), -11);
    EXPECT_EQ(updater_->Error().ComponentIndex(), 1);
    EXPECT_EQ(updater_->Error().ObjectName(), "CKvFwComponent");
    std::string text, details;
    // The file name in the text belongs to the component index recorded by the failed load.
    resource_->BuildErrorText(-11, text, details, false);
    EXPECT_EQ(text, "Unable to open one.sb firmware file.");

    WriteFile("one.sb", Header("QRNX", "mzdk", 0x40, 0, 0x50));  // cut inside the version fields
    EXPECT_EQ(CKvFwComponent(updater_.get(), 1, 0x0409).GetLastError(), -12);
    WriteFile("one.sb", std::string("Product Version: 1.2.3"));  // short text files are fine
    EXPECT_EQ(CKvFwComponent(updater_.get(), 1, 0x0409).GetLastError(), 0);

    // The new table has a single row, so the nameless image is index 0. A row without a file name
    // gives -69, an index outside the table -9.
    SetDriveTable(module_, {",Nameless,1,0x50,0"});
    Load();
    EXPECT_EQ(CKvFwComponent(updater_.get(), 0, 0x0409).GetLastError(), -69);
    EXPECT_EQ(CKvFwComponent(updater_.get(), 9, 0x0409).GetLastError(), -9);
}

// Whatever sits at the file's name and is not a usable image file counts as
// no file: the bound image is taken when there is one, else -11. Nothing is
// allocated from a size that was not checked, and nothing waits on a FIFO.
TEST_F(FirmwareFixture, UnusableFilesAreNoFiles) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<bool()> plant;  // false: the system has no such thing
    } cases[] = {
        {"directory", [] { return fs::create_directory("one.sb"); }},
        {"link to a directory", [] { return fs::create_directory("folder") && MakeSymlink("folder", "one.sb"); }},
        {"FIFO", [] { return MakeFifo("one.sb"); }},
        {"device", [] { return !ZeroDevicePath().empty() && MakeSymlink(ZeroDevicePath(), "one.sb"); }},
        {"larger than any image", [] {
             std::ofstream("one.sb").put('x');
             fs::resize_file("one.sb", CKvFwComponent::kMaxImageBytes + 1);  // sparse: costs no disk
             return true;
         }},
    };
    const std::string bound = "Product Version: 5.6.7\rComponent Version: 8.9.10\r";
    // The pass without a bound image has to come first, because the image added to module_ stays
    // for the rest of the test.
    for (bool withBound : {false, true}) {
        if (withBound) {
            module_.Add(kFirmwareResourceType, FirmwareResourceId("one.sb"), 0x0409,
                        std::vector<std::uint8_t>(bound.begin(), bound.end()));
            Load();
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withBound ? ", bound image" : ", no bound image"));
            // The error_code forms do not throw when removal fails. For a link, remove_all deletes
            // the link itself and leaves its target alone.
            std::error_code ignored;
            fs::remove_all("one.sb", ignored);
            fs::remove_all("folder", ignored);
            if (!c.plant())
                continue;
            // Clears what the previous case recorded, so the -11 checked below comes from this
            // load.
            updater_->Error().Clear();
            CKvFwComponent component(updater_.get(), 1, 0x0409);
            if (withBound) {
                EXPECT_EQ(component.GetLastError(), 0);
                EXPECT_TRUE(component.FromResource());
                EXPECT_EQ(component.Size(), bound.size());
            } else {
                EXPECT_EQ(component.GetLastError(), -11);
                EXPECT_EQ(updater_->Error().Code(), -11);
                EXPECT_EQ(updater_->Error().ComponentIndex(), 1);
                EXPECT_EQ(component.Size(), 0u);
            }
        }
    }
    // A link to a real image file is that file.
    fs::remove_all("one.sb");
    WriteFile("image.bin", std::string("Product Version: 1.1.1\n"));
    if (MakeSymlink("image.bin", "one.sb")) {
        CKvFwComponent linked(updater_.get(), 1, 0x0409);
        EXPECT_EQ(linked.GetLastError(), 0);
        EXPECT_FALSE(linked.FromResource());
    }
}

TEST_F(FirmwareFixture, BoundResourceIsTheFallback) {
    std::string text = "Product Version: 5.6.7\rComponent Version: 8.9.10\r";
    // Bound under 0x0009 but asked for as 0x0409: the low ten bits of 0x0409 are the primary
    // language 0x0009.
    module_.Add(kFirmwareResourceType, FirmwareResourceId("one.sb"), 0x0009,
                std::vector<std::uint8_t>(text.begin(), text.end()));
    Load();
    CKvFwComponent bound(updater_.get(), 1, 0x0409);  // found through the primary language
    ASSERT_EQ(bound.GetLastError(), 0);
    EXPECT_TRUE(bound.FromResource());
    CKvVersionInfo component;
    bound.ComponentVersion(component);
    EXPECT_EQ(component.ToString(), "008.009.010");
    EXPECT_TRUE(component.FromResource());

    // No new Load() is needed, because each component looks for its file when it is built.
    WriteFile("one.sb", std::string("Product Version: 1.1.1\n"));
    EXPECT_FALSE(CKvFwComponent(updater_.get(), 1, 0x0409).FromResource());  // the file comes first

    SetInfo(module_, 188, Le(0, 4));  // files first off: the resource even when the file exists
    Load();
    EXPECT_TRUE(CKvFwComponent(updater_.get(), 1, 0x0409).FromResource());
}

// The file has four bytes. Reading six from offset 2 gives the last two and four bytes of 0xFF; a
// read that starts beyond the end gives 0xFF throughout and is no error.
TEST_F(FirmwareFixture, SpansPastTheEndReadAsFF) {
    WriteFile("one.sb", std::string("ABCD"));
    CKvFwComponent c(updater_.get(), 1, 0x0409);
    std::uint8_t out[6];
    c.ReadSpan(2, out, 6);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6), (std::vector<std::uint8_t>{'C', 'D', 0xFF, 0xFF, 0xFF, 0xFF}));
    c.ReadSpan(10, out, 2);
    EXPECT_EQ(out[0], 0xFF);
}

// Every image has to load, the updater's included, before versions are handed out. The upgrade
// version comes from the first image and not from the highest: two.sb has 9.9.9, yet 1.203.1000 is
// returned.
TEST_F(FirmwareFixture, UpgradeVersions) {
    WriteFile("one.sb", Header("QRNX", "mzdk", 0x40));
    WriteFile("two.sb", std::string("Product Version: 9.9.9\nComponent Version: 7.7.7\n"));
    CKvVersionInfo upgrade;
    EXPECT_EQ(updater_->GetUpgradeVersions(&upgrade, nullptr), -11);  // updater.sb is missing
    EXPECT_EQ(updater_->Error().ComponentIndex(), 3);

    WriteFile("updater.sb", std::string("Product Version: 0.0.1\nComponent Version: 0.0.2\n"));
    std::unique_ptr<CKvVersionInfoPtrArray> versions;
    ASSERT_EQ(updater_->GetUpgradeVersions(&upgrade, &versions), 0);
    EXPECT_EQ(upgrade.ToString(), "001.203.1000");  // the first image's product version
    // The array holds system drives only, without the data drive and the updater entry, so
    // position 0 is table index 1.
    ASSERT_EQ(versions->GetCount(), 2u);
    EXPECT_EQ(versions->GetAt(0)->ToString(), "004.005.006");
    EXPECT_EQ(versions->GetAt(1)->ToString(), "007.007.007");

    // With one.sb gone a fresh read would fail with -11, so the success below shows that the
    // earlier result is reused.
    std::remove("one.sb");  // the cached value stays
    CKvVersionInfo cached;
    EXPECT_EQ(updater_->GetUpgradeVersion(&cached), 0);
    EXPECT_EQ(cached.ToString(), "001.203.1000");
}

// Images are bound and looked up by this number, so the same name must give the same id in any
// letter case. Ids stay within 1 to 0x7FFF, and 0 is not used.
TEST(FirmwareResourceId, StableAndCaseBlind) {
    EXPECT_EQ(FirmwareResourceId("firmware.sb"), FirmwareResourceId("FIRMWARE.SB"));
    EXPECT_NE(FirmwareResourceId("firmware.sb"), FirmwareResourceId("updater.sb"));
    EXPECT_GE(FirmwareResourceId("x"), 1u);
    EXPECT_LE(FirmwareResourceId("x"), 0x7FFFu);
}

}  // namespace
