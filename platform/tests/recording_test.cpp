// The traffic recorder around the virtual backend: what reaches the file for
// pass-through commands, raw sector I/O and polled answers, and which paths
// it refuses to write.

#include "platform/recording/recording_session.h"
#include "simulator/sim_folder.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace hvx::platform {
namespace {

// Binary mode keeps line ends as they were written. A last line without a line break still counts
// as a line.
std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Counts lines, not occurrences: a line holding the text twice adds one.
std::size_t count_containing(const std::vector<std::string>& lines, const std::string& text) {
    std::size_t n = 0;
    for (const auto& l : lines)
        n += l.find(text) != std::string::npos;
    return n;
}

class Recording : public ::testing::Test {
protected:
    // Uses EXPECT because ASSERT returns without a value and cannot stand in a function that
    // returns one. After a failure the caller gets a null log.
    std::shared_ptr<recording::Log> open_log(bool keep_data) {
        std::string error;
        auto log = recording::Log::open(file.string(), keep_data, error);
        EXPECT_TRUE(log) << error;
        return log;
    }
    testing::temp_folder folder;
    std::filesystem::path devices = folder.path() / "bus";
    std::filesystem::path file = folder.path() / "r.jsonl";
    // The comma expression makes the folder first and then passes its path on. Members are
    // initialised in declaration order, so folder and devices must stay above this line.
    sim::SimFolder bus{(std::filesystem::create_directories(devices), devices)};
};

TEST_F(Recording, PassThroughAndPolledAnswers) {
    sim::SimFolder::CreateOptions o;
    o.description.letter = 'E';
    o.letter_given = true;
    ASSERT_EQ(bus.create("cam", o), "");
    {
        // The inner block destroys the platform and the volume before the file is read, so nothing
        // is still recording when the lines are counted.
        auto platform = record_platform(make_virtual_platform(devices.string()), open_log(false));
        // Three equal polls in a row, which must leave a single "letters" line in the file.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(platform->drives().letters(), std::vector<char>{'E'});
        auto volume = platform->drives().open_volume('E');
        ASSERT_TRUE(volume);
        std::vector<std::uint8_t> answer(36);
        // Allocation length 36 is 0x24, so the recorded command reads 120000002400.
        ScsiCommand inquiry{{0x12, 0, 0, 0, 36, 0}, DataDirection::FromDevice, answer};
        EXPECT_TRUE(volume->pass_through(inquiry).good());
        std::vector<std::uint8_t> page(60);
        // Asks for a mode page the device does not have, to get a failed command with sense data
        // into the recording.
        ScsiCommand unknown_page{{0x1A, 0, 0x3E, 0, 60, 0}, DataDirection::FromDevice, page};
        EXPECT_EQ(volume->pass_through(unknown_page).status, kStatusCheckCondition);
    }
    auto lines = lines_of(file);
    // Stops the test here if the file is short, since lines[0] is read next.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], R"({"op":"recording","format":"hvx-device-traffic","version":1,"data":false})");
    EXPECT_EQ(count_containing(lines, R"("op":"letters","letters":"E")"), 1u) << "a polled answer is news once";
    // The "in" text has no closing quote, so only the first 12 answer bytes are compared; 485658
    // among them is "HVX".
    EXPECT_EQ(count_containing(lines, R"("cdb":"120000002400","direction":"in","length":36,"timeout":30,)"
                                      R"("transport":"ok","status":0,"sense":"","residual":0,"in":"008002021f00000048565800)"),
              1u);
    EXPECT_EQ(count_containing(lines, R"("cdb":"1a003e003c00")"), 1u);
    // The third sense byte, 05, is the sense key ILLEGAL REQUEST.
    EXPECT_EQ(count_containing(lines, R"("status":2,"sense":"70000500)"), 1u);
}

// Sector bytes are the user's: only their digest, unless asked for.
TEST_F(Recording, SectorDataKeptOnlyWhenAsked) {
    sim::SimFolder::CreateOptions o;
    o.description.kind = "player";
    o.description.letter = 'F';
    o.letter_given = true;
    ASSERT_EQ(bus.create("player", o), "");
    // Both rounds use the same device and the same file. The second round expects no digest lines
    // although the first wrote three, so opening the log has to start the file afresh.
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "HVX_RECORD_DATA=1" : "digests");
        {
            auto disks = record_raw_disks(make_virtual_raw_disks(devices.string()), open_log(keep));
            int os_error = 0;
            auto disk = disks->open_disk_of_volume('F', os_error);
            ASSERT_TRUE(disk) << os_error;
            std::vector<std::uint8_t> sector(512, 0x5A);
            // Offset 1024 is sector 2 (1024 / 512), the same sector that the READ(10) below asks
            // for. All three transfers therefore carry the same 512 bytes of 0x5A.
            EXPECT_EQ(disk->write(1024, sector), 0);
            EXPECT_EQ(disk->read(1024, sector), 0);
            std::vector<std::uint8_t> answer(512);
            ScsiCommand read10{{0x28, 0, 0, 0, 0, 2, 0, 0, 1, 0}, DataDirection::FromDevice, answer};
            EXPECT_TRUE(disk->pass_through(read10).good());
        }
        auto lines = lines_of(file);
        std::string sector_hex;
        for (int i = 0; i < 512; ++i)
            sector_hex += "5a";
        // Write, read and pass-through each give one line, holding either the full 1024 hex digits
        // or a digest, never both.
        EXPECT_EQ(count_containing(lines, sector_hex), keep ? 3u : 0u);
        EXPECT_EQ(count_containing(lines, "_digest\":\"fnv1a64:"), keep ? 0u : 3u);
        // Offset, length and result are recorded in both modes; only the data is held back.
        EXPECT_EQ(count_containing(lines, R"("op":"write","device":"disk-of F","offset":1024,"length":512,"result":0)"), 1u);
    }
}

TEST_F(Recording, RefusesALinkInPlaceOfTheFile) {
    std::filesystem::path target = folder.path() / "elsewhere";
    std::ofstream(target) << "keep";
    std::error_code ec;
    std::filesystem::create_symlink(target, file, ec);
    if (ec)
        GTEST_SKIP() << "this system makes no symbolic links here";
    std::string error;
    EXPECT_FALSE(recording::Log::open(file.string(), false, error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    // The link's target must keep its old content: refusing after truncating it would be too late.
    EXPECT_EQ(lines_of(target), std::vector<std::string>{"keep"});
}

}  // namespace
}  // namespace hvx::platform
