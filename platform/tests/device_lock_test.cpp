/*
 * Tests device locks: who gets one, where its file lies and how a failure is reported. Each test
 * points HVX_SIM at its own temporary folder. The folder is declared before the environment guard,
 * so the variable is put back before the folder object is destroyed.
 */
#include "platform/device_lock.h"
#include "platform/environment.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace hvx::platform {
namespace {

// Sets HVX_SIM for one test and puts back what was there.
class SimFolderEnvironment {
public:
    explicit SimFolderEnvironment(const std::string& folder) {
        // Copied into a string, because changing the variable may invalidate the pointer from
        // getenv.
        if (const char* old = std::getenv("HVX_SIM"))
            old_ = old;
        set_environment_variable("HVX_SIM", folder.c_str());
    }
    ~SimFolderEnvironment() {
        if (old_)
            set_environment_variable("HVX_SIM", old_->c_str());
        else
            unset_environment_variable("HVX_SIM");
    }

private:
    // Empty when the variable was not set, which the destructor must tell apart from set to an
    // empty string.
    std::optional<std::string> old_;
};

TEST(DeviceLock, SecondHolderIsBusyUntilTheFirstLetsGo) {
    hvx::testing::temp_folder folder;
    SimFolderEnvironment env(folder.path().string());
    DeviceLockAttempt first = try_lock_device("player-a1b2");
    ASSERT_EQ(first.result, DeviceLockResult::Locked) << first.detail;
    // Each attempt opens the file anew, as another program would.
    EXPECT_EQ(try_lock_device("player-a1b2").result, DeviceLockResult::Busy);
    // Another identity has its own lock, so it is free while the first is still held.
    EXPECT_EQ(try_lock_device("player-0bad").result, DeviceLockResult::Locked);
    // Destroying the lock object is what releases the device.
    first.lock.reset();
    EXPECT_EQ(try_lock_device("player-a1b2").result, DeviceLockResult::Locked);
}

TEST(DeviceLock, NamesAreFilesInTheBackendsFolder) {
    hvx::testing::temp_folder folder;
    SimFolderEnvironment env(folder.path().string());
    const std::string base = folder.path().string() + "/hvx-device-";
    EXPECT_EQ(device_lock_path("player-drive-E"), base + "player-drive-E.lock");
    // Nothing in an identity can leave the folder or hide the file.
    EXPECT_EQ(device_lock_path("../x/y z"), base + "_._x_y_z.lock");
    // An empty identity falls back to the word "device", so the file still has a proper name.
    EXPECT_EQ(device_lock_path(""), base + "device.lock");
}

TEST(DeviceLock, AFolderThatCannotHoldTheFileFails) {
    hvx::testing::temp_folder folder;
    // The folder is never created, so the result must be Failed, not Busy.
    SimFolderEnvironment env((folder.path() / "missing").string());
    DeviceLockAttempt attempt = try_lock_device("player-1");
    EXPECT_EQ(attempt.result, DeviceLockResult::Failed);
    EXPECT_NE(attempt.detail.find("missing/hvx-device-player-1.lock"), std::string::npos) << attempt.detail;
}

}  // namespace
}  // namespace hvx::platform
