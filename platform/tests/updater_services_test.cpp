// The updater services: the virtual backend's choices and the lock-file
// single-instance rule with its "come to the front" request, which every
// backend provides.

#include "platform/environment.h"
#include "platform/updater_services.h"
#include "test_support/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace hvx::platform;

namespace {

// A scratch folder with its path as text; path is built from scratch, so the declaration order
// matters.
class Folder {
public:
    hvx::testing::temp_folder scratch;
    std::string path = scratch.path().string();
};

TEST(FileInstanceLock, SecondHolderIsToldAndCanAskForTheFront) {
    Folder folder;
    const std::string name = "KvUpdaterApp.exeOrvaneSDK Device";
    std::unique_ptr<InstanceLock> first, second;
    int error = 0;
    ASSERT_EQ(acquire_file_instance_lock(folder.path, name, first, error), InstanceResult::First);
    // The blank in the name becomes an underscore in the file name.
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/KvUpdaterApp.exeOrvaneSDK_Device.lock"));
    // A lock already held is an answer of its own, apart from Failed, and hands out no lock
    // object.
    EXPECT_EQ(acquire_file_instance_lock(folder.path, name, second, error), InstanceResult::AlreadyRunning);
    EXPECT_EQ(second, nullptr);

    // Holding the lock is not enough: until a raise handler is set, a request to come to the front
    // reports false.
    EXPECT_FALSE(ask_file_instance_to_front(folder.path, name));  // no handler yet
    int asked = 0;
    first->set_raise_handler([&] {
        ++asked;
        return true;
    });
    EXPECT_TRUE(ask_file_instance_to_front(folder.path, name));
    EXPECT_EQ(asked, 1);
    // Another folder is another rule, with a channel of its own.
    Folder other;
    EXPECT_FALSE(ask_file_instance_to_front(other.path, name));

    // Releasing the lock ends both of its roles: requests find nobody, and the next caller becomes
    // First again.
    first.reset();
    EXPECT_FALSE(ask_file_instance_to_front(folder.path, name));
    EXPECT_EQ(acquire_file_instance_lock(folder.path, name, second, error), InstanceResult::First);

    // A folder that does not exist is not created; the cause comes back through error.
    EXPECT_EQ(acquire_file_instance_lock(folder.path + "/missing", "x", first, error), InstanceResult::Failed);
    EXPECT_EQ(error, ENOENT);
}

TEST(FileInstanceLock, NamesCannotLeaveTheFolder) {
    Folder folder;
    std::unique_ptr<InstanceLock> lock;
    int error = 0;
    ASSERT_EQ(acquire_file_instance_lock(folder.path, "../../escape/x", lock, error), InstanceResult::First);
    // Slashes turn into underscores, giving ".._.._escape_x", and one more underscore goes in
    // front of the leading dots. The result is a plain file name inside the folder.
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/_.._.._escape_x.lock"));
    EXPECT_EQ(acquire_file_instance_lock("/nonexistent-folder", "x", lock, error), InstanceResult::Failed);
    EXPECT_NE(error, 0);
}

TEST(VirtualUpdaterServices, ChoicesFromEnvironmentAndSetters) {
    set_environment_variable("HVX_SIM_OS_CLASS", "2");
    set_environment_variable("HVX_SIM_ADMIN", "0");
    set_environment_variable("HVX_SIM_LANGID", "0412");
    set_environment_variable("HVX_SIM_AUTOPLAY_OPEN", "1");
    // The variables are removed right after this call, yet the answers below still follow them, so
    // the choices must be read while the services are being made.
    auto services = make_virtual_updater_services("/tmp");
    for (const char* var : {"HVX_SIM_OS_CLASS", "HVX_SIM_ADMIN", "HVX_SIM_LANGID", "HVX_SIM_AUTOPLAY_OPEN"})
        unset_environment_variable(var);
    EXPECT_EQ(services->os_class(), 2);
    EXPECT_FALSE(services->is_user_admin());
    // The language variable is read as hexadecimal: "0412" is 0x0412, not 412.
    EXPECT_EQ(services->user_default_language(), 0x0412);
    EXPECT_EQ(services->read_autoplay_open(), true);
    EXPECT_TRUE(services->write_autoplay_open(false));
    EXPECT_EQ(services->autoplay_open(), false);
    // An empty optional means the setting does not exist, which differs from its being false.
    services->set_autoplay_open(std::nullopt);
    EXPECT_FALSE(services->write_autoplay_open(true));  // no such setting: nothing is written
    services->set_os_class(7);
    EXPECT_EQ(services->os_class(), 7);

    // With the variables gone, the built-in defaults show: class 9, an administrator, language
    // 0x0409 and no autoplay setting.
    auto defaults = make_virtual_updater_services("/tmp");
    EXPECT_EQ(defaults->os_class(), 9);
    EXPECT_TRUE(defaults->is_user_admin());
    EXPECT_EQ(defaults->user_default_language(), 0x0409);
    EXPECT_FALSE(defaults->read_autoplay_open());
}

}  // namespace
