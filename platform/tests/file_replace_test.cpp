// Files replaced whole and flushed to the disk, on every backend: a reader
// finds the old content or the new, and nothing of the attempt is left over.

#include "platform/file_replace.h"
#include "test_support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;
using namespace hvx::platform;

namespace {

std::vector<std::uint8_t> Content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t Entries(const fs::path& folder) {
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileReplace, NewContentReplacesTheOldAndLeavesNoTemporaryFile) {
    hvx::testing::temp_folder dir;
    const fs::path target = dir.path() / "value.bin";
    const std::vector<std::uint8_t> first{1, 2, 3}, second(70000, 0xA5), empty;
    for (const auto& bytes : {first, second, empty}) {
        ASSERT_TRUE(replace_file_atomically(target, bytes));
        EXPECT_EQ(Content(target), bytes);
        EXPECT_EQ(Entries(dir.path()), 1u);
    }
    // A folder that is not there: nothing made, and false.
    EXPECT_FALSE(replace_file_atomically(dir.path() / "missing" / "value.bin", first));
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST(FileReplace, FlushToDiskTakesWrittenFilesAndFoldersOnly) {
    hvx::testing::temp_folder dir;
    const fs::path file = dir.path() / "kept.bin";
    std::ofstream(file, std::ios::binary) << "kept";
    EXPECT_TRUE(flush_to_disk(file));
    EXPECT_TRUE(flush_to_disk(dir.path()));
    EXPECT_FALSE(flush_to_disk(dir.path() / "missing.bin"));
    EXPECT_EQ(Content(file), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
}

}  // namespace
