// The rename pass over a card that fails while its recordings folder is being
// listed. The failure is made where a failing card makes it: this test program
// stands in for the C library's readdir, which the standard library's
// directory listing calls, and answers EIO for one chosen folder after a given
// number of entries.

#include "setup_tool/link/app_module_bridge.h"
#include "setup_tool/link/recordings_rename.h"
#include "setup_tool/link/tests/link_rig.h"
#include "simulator/card_contents.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace {

struct listing_fault {
    dev_t device = 0;
    ino_t inode = 0;
    int entries_before_failure = -1;  // -1: no fault
    int entries_given = 0;
    int failures_given = 0;
};
// The recorder link's worker threads list folders too, while a test sets and
// clears the fault.
std::mutex fault_mutex;
listing_fault fault;  // guarded by fault_mutex

bool lists_faulty_folder(DIR* dir) {
    if (fault.entries_before_failure < 0)
        return false;
    struct stat st {};
    return ::fstat(::dirfd(dir), &st) == 0 && st.st_dev == fault.device && st.st_ino == fault.inode;
}

}  // namespace

// Named by its symbol: with large-file offsets the header's readdir is
// readdir64, while the standard library calls readdir itself.
extern "C" struct dirent* interposed_readdir(DIR* dir) __asm__("readdir");
extern "C" struct dirent* interposed_readdir(DIR* dir) {
    using readdir_function = struct dirent* (*)(DIR*);
    static auto real = reinterpret_cast<readdir_function>(::dlsym(RTLD_NEXT, "readdir"));
    {
        std::lock_guard lock(fault_mutex);
        if (lists_faulty_folder(dir)) {
            if (fault.entries_given >= fault.entries_before_failure) {
                ++fault.failures_given;
                errno = EIO;
                return nullptr;
            }
            ++fault.entries_given;
        }
    }
    return real(dir);
}

namespace hvx::setup {
namespace {

namespace fs = std::filesystem;

// Makes every listing of `folder` fail with EIO after `entries` entries.
class faulty_listing {
public:
    faulty_listing(const fs::path& folder, int entries) {
        struct stat st {};
        EXPECT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        std::lock_guard lock(fault_mutex);
        fault = {st.st_dev, st.st_ino, entries, 0, 0};
    }
    ~faulty_listing() {
        std::lock_guard lock(fault_mutex);
        fault = {};
    }
    int failures_given() const {
        std::lock_guard lock(fault_mutex);
        return fault.failures_given;
    }
};

void touch(const fs::path& file) { std::ofstream(file) << "x"; }

TEST(RenamePassListingFault, FolderThatFailsWhileListedIsSkippedAndCountsOnce) {
    // Entries the listing gives before the card fails: none, some, and all but one.
    for (int entries : {0, 1, 3}) {
        SCOPED_TRACE(entries);
        hvx::testing::temp_folder dir;
        const std::vector<std::string> names = {"HVX_012027.avi", "HVX_022028.avi", "HVX_032029.avi",
                                                "HVX_042030.avi"};
        for (const auto& name : names)
            touch(dir.path() / name);

        faulty_listing failing(dir.path(), entries);
        int failures = -1;
        EXPECT_NO_THROW(failures = rename_future_recordings(dir.path()));
        EXPECT_GE(failing.failures_given(), 1) << "the fault was never hit";
        EXPECT_EQ(failures, 1) << "one warning for the folder";
        // A listing that broke off is not acted on: nothing is renamed.
        for (const auto& name : names) {
            EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
            EXPECT_FALSE(fs::exists(dir.path() / ("_" + name))) << name;
        }
    }
}

TEST(RenamePassListingFault, MissingFolderIsSkippedWithoutWarning) {
    hvx::testing::temp_folder dir;
    EXPECT_EQ(rename_future_recordings(dir.path() / "HVX"), 0);
    touch(dir.path() / "HVX");  // a file where the folder should be
    EXPECT_EQ(rename_future_recordings(dir.path() / "HVX"), 0);
}

// Setting the clock on the user-interface thread with a card that fails while
// its recordings are listed: one warning, and the clock is still set.
TEST(RenamePassListingFault, SetClockWarnsOnceAndStillSetsTheClock) {
    auto link = std::make_unique<testing::link_rig>();
    ASSERT_EQ(link->add_recorder("r42", 'E', sim::factory_state("R42"), true, false, true), "");
    link->start();
    ASSERT_TRUE(link->settle());
    fs::path folder = *link->bus.card_folder("r42") / sim::kRecordingsFolder;

    {
        faulty_listing failing(folder, 2);
        EXPECT_NO_THROW(link->bridge.set_clock(1767225600));
        EXPECT_GE(failing.failures_given(), 1);
    }
    EXPECT_EQ(link->boxes, std::vector<int>{BOX_RENAME_FAILED});
    for (const auto& entry : sim::sample_recordings())
        EXPECT_TRUE(fs::exists(folder / entry.name)) << entry.name;
    ASSERT_TRUE(link->settle());
    auto state = link->state_of("r42");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->clock, 1767225600u);
}

}  // namespace
}  // namespace hvx::setup
