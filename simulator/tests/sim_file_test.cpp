// The file operations that differ between systems, held to the same behaviour.

#include "simulator/atomic_file.h"
#include "simulator/media_image.h"
#include "simulator/os/sim_file.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <thread>

namespace hvx::sim {
namespace {

constexpr std::uint64_t MiB = 1 << 20, GiB = MiB << 10;

// The buffer starts as 0xEE, a value these tests never write, so bytes that a read leaves
// untouched pass neither as zeros nor as the 0xAA test data.
std::vector<std::uint8_t> read_back(MediaImage& image, std::uint64_t offset, std::size_t n) {
    std::vector<std::uint8_t> out(n, 0xEE);
    EXPECT_EQ(image.read(offset, out), "");
    return out;
}

TEST(SimFile, FarOffsetsHolesAndTheEndOfTheFile) {
    testing::temp_folder dir;
    os::SimFile f;
    ASSERT_EQ(f.open(dir.path() / "big.img", os::SimFile::Mode::Replace), "");
    ASSERT_EQ(f.set_size(6 * GiB), "");
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
    // Cut to 32 bits this offset would become 1 GiB + 3. A read cut the same way would still agree
    // with the write, so the extents are checked as well.
    ASSERT_EQ(f.write_at(5 * GiB + 3, bytes), "") << "past 4 GiB: 64-bit offsets";
    std::vector<std::uint8_t> in(4);
    std::size_t got = 0;
    ASSERT_EQ(f.read_at(5 * GiB + 3, in, got), "");
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(in, bytes);
    ASSERT_EQ(f.read_at(6 * GiB - 2, in, got), "");
    EXPECT_EQ(got, 2u) << "a read stops at the end of the file";
    EXPECT_EQ(f.size(), 6 * GiB);
    // Where the system reports no extents, the block is skipped. Otherwise one extent must hold
    // the whole write, from 5 GiB + 3 up to but not including 5 GiB + 7, and the lengths together
    // must stay under 1 MiB although the file is 6 GiB long.
    if (auto extents = f.data_extents(0, 6 * GiB)) {
        std::uint64_t stored = 0;
        bool covers = false;
        for (auto [start, length] : *extents) {
            stored += length;
            covers |= start <= 5 * GiB + 3 && 5 * GiB + 7 <= start + length;
        }
        EXPECT_TRUE(covers) << "the written bytes are stored";
        EXPECT_LT(stored, MiB) << "the rest is a hole";
    }
    ASSERT_EQ(f.close(), "");
    // A failed query becomes the largest 64-bit number, so it fails the bound instead of passing
    // as zero.
    EXPECT_LT(os::allocated_bytes(dir.path() / "big.img").value_or(~0ull), MiB);

    os::SimFile missing;
    EXPECT_NE(missing.open(dir.path() / "none.img", os::SimFile::Mode::Existing), "");
    EXPECT_FALSE(missing.is_open());
}

TEST(MediaImageTest, EraseZeroesItsRangeOnlyAndKeepsTheSize) {
    testing::temp_folder dir;
    const auto file = dir.path() / "media.img";
    ASSERT_EQ(MediaImage::create(file, 64 * MiB), "");
    MediaImage image(file);
    const std::vector<std::uint8_t> data(64 << 10, 0xAA);
    // Three 64 KiB blocks: one before the erased ranges, one inside 8 to 16 MiB, and one inside 60
    // to 64 MiB, where the range ends with the image.
    for (std::uint64_t at : {1 * MiB, 10 * MiB, 63 * MiB})
        ASSERT_EQ(image.write(at, data), "");
    ASSERT_EQ(image.erase(8 * MiB, 8 * MiB), "") << "a range inside the image";
    ASSERT_EQ(image.erase(60 * MiB, 4 * MiB), "") << "a range up to its end";
    EXPECT_EQ(read_back(image, 1 * MiB, data.size()), data) << "outside the erased ranges";
    EXPECT_TRUE(all_zero(read_back(image, 10 * MiB, data.size())));
    EXPECT_TRUE(all_zero(read_back(image, 63 * MiB, data.size())));
    EXPECT_EQ(std::filesystem::file_size(file), 64 * MiB);
    // The blocks took 192 KiB, so 4 MiB leaves room for the file system's rounding, yet 12 MiB of
    // zeros written by the two erases would exceed it.
    EXPECT_LT(os::allocated_bytes(file).value_or(~0ull), 4 * MiB) << "erasing gives no hole disk";
}

TEST(MediaImageTest, AllZero) {
    // Empty input counts as zero. The lone nonzero byte sits at the end and at the start, and {5,
    // 5, 5} would fool a check that merely compares bytes with each other.
    const std::pair<std::vector<std::uint8_t>, bool> cases[] = {
        {{}, true}, {{0}, true}, {{7}, false}, {{0, 0, 0, 1}, false}, {{1, 0, 0, 0}, false},
        {{5, 5, 5}, false}, {std::vector<std::uint8_t>(4096, 0), true},
    };
    for (const auto& [bytes, want] : cases)
        EXPECT_EQ(all_zero(bytes), want) << bytes.size() << " bytes";
}

TEST(AtomicFile, ReplacesAFileWhileAnotherReaderHasItOpen) {
    testing::temp_folder dir;
    const auto file = dir.path() / "p.dev";
    ASSERT_EQ(write_atomically(file, "mode=hostlink\n"), "");
    // The promise makes the replacement start after the stream has been opened; the reader then
    // holds it for 150 ms. The check before join() is an EXPECT, since an ASSERT would return and
    // destroy a joinable thread, which ends the process.
    std::promise<void> opened;
    std::thread reader([&] {
        std::ifstream held(file, std::ios::binary);  // the plain stream another program would use
        opened.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    });
    opened.get_future().wait();
    // Line ends of both kinds: the file holds exactly these bytes on every system.
    const std::string text = "mode=updater\r\nfail_at=3\n";
    EXPECT_EQ(write_atomically(file, text), "");
    reader.join();
    EXPECT_EQ(read_text_file(file, nullptr), text);
    EXPECT_EQ(std::filesystem::file_size(file), text.size());
    std::size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        leftovers += entry.path() != file;
    EXPECT_EQ(leftovers, 0u) << "no temporary file stays behind";
}

TEST(SimFile, AppendsFromManyThreadsLoseNoLine) {
    testing::temp_folder dir;
    const auto log = dir.path() / "commands.log";
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                EXPECT_TRUE(os::append_to_file(log, "c1 23 thread " + std::to_string(t) + "\n"));
        });
    for (auto& w : writers)
        w.join();
    std::ifstream in(log, std::ios::binary);
    // Counted by line text: a torn or merged line adds a key beyond the eight, and a lost one
    // leaves a count below 200.
    std::map<std::string, int> seen;
    for (std::string line; std::getline(in, line);)
        ++seen[line];
    ASSERT_EQ(seen.size(), std::size_t(kThreads)) << "every line whole";
    for (const auto& [line, count] : seen)
        EXPECT_EQ(count, kLines) << line;
}

TEST(AtomicFile, ReadersAndAWriterTogetherSeeWholeVersionsOnly) {
    // A program polling a description while another rewrites it per command.
    testing::temp_folder dir;
    const auto file = dir.path() / "p.dev";
    // The versions differ in length, 24 and 13 bytes, so a cut or mixed file matches neither.
    const std::string versions[] = {"fail_at=3\nmode=hostlink\n", "mode=updater\n"};
    ASSERT_EQ(write_atomically(file, versions[0]), "");
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done) {
                auto text = read_text_file(file, nullptr);
                // A failed read counts as bad too, so the file may not vanish even for a moment
                // while it is replaced.
                bad += !text || (*text != versions[0] && *text != versions[1]);
                ++reads;
                (void)file_stamp(file);
            }
        });
    int failed_writes = 0;
    for (int i = 0; i < 200; ++i)
        failed_writes += !write_atomically(file, versions[i % 2]).empty();
    done = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(failed_writes, 0);
    EXPECT_EQ(bad.load(), 0) << "of " << reads.load() << " reads";
}

TEST(AtomicFile, StampTellsOneVersionFromTheNext) {
    testing::temp_folder dir;
    const auto file = dir.path() / "p.dev";
    EXPECT_FALSE(file_stamp(file));
    ASSERT_EQ(write_atomically(file, "a=1\n"), "");
    const auto first = file_stamp(file);
    ASSERT_TRUE(first);
    ASSERT_TRUE(read_text_file(file, nullptr));
    EXPECT_EQ(file_stamp(file), first) << "reading changes nothing";
    ASSERT_EQ(write_atomically(file, "a=1\n"), "");
    EXPECT_NE(file_stamp(file), first) << "replaced by the same bytes";
    const auto second = file_stamp(file);
    // Both texts are 4 bytes long, so the size cannot show the change; the pause lets the file's
    // modification time move on.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // in | out opens without truncating, and the temporary stream closes at the end of this
    // statement, so the bytes are in the file before the stamp is taken.
    std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << "a=2\n";
    EXPECT_NE(file_stamp(file), second) << "rewritten in place, same size";
    std::string error;
    EXPECT_FALSE(read_text_file(dir.path() / "none.dev", &error));
    EXPECT_EQ(error, "cannot read " + (dir.path() / "none.dev").string());
}

}  // namespace
}  // namespace hvx::sim
