// The updater's shared firmware images: one load for every drive object that
// asks for the same entry, and a fresh load whenever what was read could
// differ from what is there now.

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_fw_component.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/tests/updater_test_support.h"
#include "updater/device/kv_fw_images.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>
#include <vector>

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

// A full-header image whose header flags are `flags`, padded to `size`.
std::vector<std::uint8_t> FullHeaderImage(std::uint16_t flags, std::size_t size, std::uint8_t fill) {
    std::vector<std::uint8_t> image(size, fill);
    std::memcpy(image.data() + 0x14, "QRNX", 4);
    std::memcpy(image.data() + 0x34, "mzdk", 4);
    for (std::size_t at = 0x40; at < 0x40 + 24; ++at)
        image[at] = 0;
    image[0x1A] = static_cast<std::uint8_t>(flags);
    image[0x1B] = static_cast<std::uint8_t>(flags >> 8);
    return image;
}

void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Content(const CKvFwComponent& image) {
    return {image.Bytes().begin(), image.Bytes().end()};
}

class FwImagesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetDriveTable(module_, {",Data,0,0x0A,0", "one.sb,Img 1,1,0x50,0", "two.sb,Img 2,1,0x60,0"});
        resource_ = std::make_unique<CKvResource>(&config_, 0x0409, module_);
        config_.Load(resource_.get());
        updater_ = std::make_unique<CKvUpdater>(&config_);
        updater_->AttachResource(resource_.get());
    }
    ScratchFolder folder_;
    ResourceModule module_ = TestModule();
    CKvConfigInfo config_;
    std::unique_ptr<CKvResource> resource_;
    std::unique_ptr<CKvUpdater> updater_;
    KvFwImages images_;
};

TEST_F(FwImagesFixture, OneLoadPerImageWhileItsFileStaysTheSame) {
    const auto one = FullHeaderImage(0x0100, 3000, 0x11);
    const auto two = FullHeaderImage(0x0200, 5000, 0x22);
    WriteFile("one.sb", one);
    WriteFile("two.sb", two);
    auto first = images_.Load(updater_.get(), 1, 0x0409);
    auto second = images_.Load(updater_.get(), 2, 0x0409);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->GetLastError(), 0);
    EXPECT_EQ(Content(*first), one);
    EXPECT_EQ(Content(*second), two);
    EXPECT_EQ(config_.FirmwareHeaderFlags(), 0x0200);

    // The search opens the player again: the same images, not read again,
    // and the header flags come from the image asked for, as a load sets them.
    EXPECT_EQ(images_.Load(updater_.get(), 1, 0x0409), first);
    EXPECT_EQ(config_.FirmwareHeaderFlags(), 0x0100);
    EXPECT_EQ(images_.Load(updater_.get(), 2, 0x0409), second);
    EXPECT_EQ(images_.LoadCount(), 2);
    // Another language is another image (a bound-in one may differ by it).
    EXPECT_NE(images_.Load(updater_.get(), 1, 0x0407), first);
    EXPECT_EQ(images_.LoadCount(), 3);
}

TEST_F(FwImagesFixture, AChangedOrVanishedFileIsReadAgain) {
    WriteFile("one.sb", FullHeaderImage(0x0100, 3000, 0x11));
    auto before = images_.Load(updater_.get(), 1, 0x0409);
    ASSERT_EQ(before->GetLastError(), 0);

    struct Change {
        const char* what;
        std::function<void()> apply;
        int error;  // of the load that follows
    } changes[] = {
        {"same size, new bytes and time",
         [] {
             WriteFile("one.sb", FullHeaderImage(0x0300, 3000, 0x33));
             std::filesystem::last_write_time("one.sb", std::filesystem::last_write_time("one.sb") +
                                                            std::chrono::seconds(5));
         },
         0},
        {"new size", [] { WriteFile("one.sb", FullHeaderImage(0x0400, 4000, 0x44)); }, 0},
        {"file gone", [] { std::filesystem::remove("one.sb"); }, -11},
        {"file back", [] { WriteFile("one.sb", FullHeaderImage(0x0500, 2000, 0x55)); }, 0},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        auto now = images_.Load(updater_.get(), 1, 0x0409);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->GetLastError(), c.error);
        if (c.error == 0) {
            std::ifstream file("one.sb", std::ios::binary);
            const std::vector<std::uint8_t> onDisk{std::istreambuf_iterator<char>(file), {}};
            EXPECT_EQ(Content(*now), onDisk) << "what is written is what the file holds now";
        }
    }
    // A failed load is not kept: the file coming back was read.
    EXPECT_EQ(images_.LoadCount(), 5);
}

TEST_F(FwImagesFixture, AFailedLoadIsReportedEveryTimeAndHoldsNoBytes) {
    // A binary header cut short: the load fails with -12 each time it is asked.
    std::vector<std::uint8_t> cut = FullHeaderImage(0, 0x60, 0);
    cut.resize(0x48);
    WriteFile("one.sb", cut);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto image = images_.Load(updater_.get(), 1, 0x0409);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetLastError(), -12);
        EXPECT_EQ(image->Size(), 0u) << "a failed load keeps none of what it read";
    }
    EXPECT_EQ(images_.LoadCount(), 2);
}

}  // namespace
