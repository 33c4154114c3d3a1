// The run's firmware files: one read and one copy for every component that
// names a file, and a fresh read whenever what was read could differ from
// what is there now.

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_fw_component.h"
#include "updater/app/kv_fw_files.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/tests/updater_test_support.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

namespace fs = std::filesystem;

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

// Writes `bytes` to `name`, dated `age` ago (a file from a release folder
// is old; one written a moment ago is not).
void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes,
               std::chrono::seconds age = std::chrono::hours(1)) {
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    fs::last_write_time(name, fs::file_time_type::clock::now() - age);
}

std::vector<std::uint8_t> OnDisk(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class FwFilesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Three system drives from one file, as the sample deployment has.
        SetDriveTable(module_, {",Data,0,0x0A,0", "one.sb,Img 1,1,0x50,0", "two.sb,Img 2,1,0x60,0",
                                "one.sb,Img 3,1,0x70,0", "one.sb,Img 4,1,0x80,0"});
        resource_ = std::make_unique<CKvResource>(&config_, 0x0409, module_);
        config_.Load(resource_.get());
        updater_ = std::make_unique<CKvUpdater>(&config_);
        updater_->AttachResource(resource_.get());
    }
    std::unique_ptr<CKvFwComponent> Load(std::uint8_t index) {
        return std::make_unique<CKvFwComponent>(updater_.get(), index, 0x0409);
    }
    int Reads() const { return updater_->FwFiles().ReadCount(); }

    ScratchFolder folder_;
    ResourceModule module_ = TestModule();
    CKvConfigInfo config_;
    std::unique_ptr<CKvResource> resource_;
    std::unique_ptr<CKvUpdater> updater_;
};

TEST_F(FwFilesFixture, OneReadAndOneCopyPerFileWhileItStaysTheSame) {
    const auto one = FullHeaderImage(0x0100, 3000, 0x11);
    const auto two = FullHeaderImage(0x0200, 5000, 0x22);
    WriteFile("one.sb", one);
    WriteFile("two.sb", two);
    // Two opens of the player, each binding its drives afresh.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        auto first = Load(1), second = Load(2), third = Load(3), fourth = Load(4);
        for (auto* c : {first.get(), second.get(), third.get(), fourth.get()})
            ASSERT_EQ(c->GetLastError(), 0);
        EXPECT_EQ(std::vector<std::uint8_t>(first->Bytes().begin(), first->Bytes().end()), one);
        EXPECT_EQ(std::vector<std::uint8_t>(second->Bytes().begin(), second->Bytes().end()), two);
        EXPECT_EQ(first->Bytes().data(), third->Bytes().data()) << "one copy of a file named twice";
        EXPECT_EQ(first->Bytes().data(), fourth->Bytes().data());
        // Each component sets the header flags of its own image.
        EXPECT_EQ(config_.FirmwareHeaderFlags(), 0x0100);
        Load(2);
        EXPECT_EQ(config_.FirmwareHeaderFlags(), 0x0200);
    }
    EXPECT_EQ(Reads(), 2);
}

TEST_F(FwFilesFixture, AChangedVanishedOrJustWrittenFileIsReadAgain) {
    WriteFile("one.sb", FullHeaderImage(0x0100, 3000, 0x11));
    auto before = Load(1);
    ASSERT_EQ(before->GetLastError(), 0);

    struct Change {
        const char* what;
        std::function<void()> apply;
        int error;  // of the load that follows
        int reads;  // reads it takes
    } changes[] = {
        {"nothing", [] {}, 0, 0},
        {"same size, new bytes and time",
         [] { WriteFile("one.sb", FullHeaderImage(0x0300, 3000, 0x33), std::chrono::minutes(30)); }, 0, 1},
        {"new size", [] { WriteFile("one.sb", FullHeaderImage(0x0400, 4000, 0x44)); }, 0, 1},
        {"file gone", [] { fs::remove("one.sb"); }, -11, 0},
        {"file back", [] { WriteFile("one.sb", FullHeaderImage(0x0500, 2000, 0x55)); }, 0, 1},
        // Written a moment ago: a change within the file time's resolution
        // would not show, so the next load compares it again.
        {"just written", [] { WriteFile("one.sb", FullHeaderImage(0x0600, 2000, 0x66), std::chrono::seconds(0)); },
         0, 1},
        {"same size and time as just written, new bytes",
         [] {
             const auto time = fs::last_write_time("one.sb");
             WriteFile("one.sb", FullHeaderImage(0x0700, 2000, 0x77), std::chrono::seconds(0));
             fs::last_write_time("one.sb", time);
         },
         0, 2},  // compared, then read
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        const int reads = Reads();
        auto now = Load(1);
        EXPECT_EQ(now->GetLastError(), c.error);
        EXPECT_EQ(Reads() - reads, c.reads);
        if (c.error == 0) {
            EXPECT_EQ(std::vector<std::uint8_t>(now->Bytes().begin(), now->Bytes().end()), OnDisk("one.sb"))
                << "what is written is what the file holds now";
        }
    }
    // A copy compared and found the same is the one kept.
    auto again = Load(1), more = Load(3);
    EXPECT_EQ(again->Bytes().data(), more->Bytes().data());
    // The first component still holds what it read, whatever came since.
    EXPECT_EQ(before->Size(), 3000u);
    EXPECT_EQ(before->Bytes()[0x1A], 0x00);
    EXPECT_EQ(before->Bytes()[0x1B], 0x01);
}

TEST_F(FwFilesFixture, AFailedLoadIsReportedEveryTimeAndHoldsNoBytes) {
    // A binary header cut short: the load fails with -12 each time it is asked.
    std::vector<std::uint8_t> cut = FullHeaderImage(0, 0x60, 0);
    cut.resize(0x48);
    WriteFile("one.sb", cut);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto image = Load(1);
        EXPECT_EQ(image->GetLastError(), -12);
        EXPECT_EQ(image->Size(), 0u) << "a failed load keeps none of what it read";
    }
}

}  // namespace
