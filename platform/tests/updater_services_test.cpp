// The updater services: the Linux answers, the virtual backend's choices and
// the lock-file single-instance rule with its "come to the front" request.

#include "platform/updater_services.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace hvx::platform;

namespace {

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/hvx-us-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
};

TEST(LinuxUpdaterServices, ClassLanguageAndAdministrator) {
    auto services = make_linux_updater_services();
    EXPECT_EQ(services->os_class(), 9);
    if (::geteuid() == 0) {
        EXPECT_TRUE(services->is_user_admin());
    }
    struct Case {
        const char* locale;
        std::uint16_t language;
    } cases[] = {{"de_DE.UTF-8", 0x0407}, {"zh_TW.UTF-8", 0x0404}, {"zh_CN.UTF-8", 0x0804}, {"ko_KR", 0x0412},
                 {"en_GB.UTF-8", 0x0809}, {"fr_CA", 0x040C},        {"C", 0x0409},           {"pt_BR", 0x0409},
                 {"es_ES.UTF-8", 0x000A}, {"es_MX", 0x000A},        {"it_IT.UTF-8", 0x0410}, {"ja_JP.eucJP", 0x0411},
                 {"zh_HK.UTF-8", 0x0404}, {"zh_SG", 0x0804},        {"de_AT@euro", 0x0407},  {"C.UTF-8", 0x0409}};
    const char* saved = std::getenv("LC_ALL");
    std::string previous = saved ? saved : "";
    for (const auto& c : cases) {
        ::setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(services->user_default_language(), c.language) << c.locale;
    }
    // Without LC_ALL, LC_MESSAGES comes before LANG.
    const char* savedMessages = std::getenv("LC_MESSAGES");
    const char* savedLang = std::getenv("LANG");
    std::string previousMessages = savedMessages ? savedMessages : "", previousLang = savedLang ? savedLang : "";
    ::unsetenv("LC_ALL");
    ::setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(services->user_default_language(), 0x0411);
    ::unsetenv("LC_MESSAGES");
    EXPECT_EQ(services->user_default_language(), 0x0407);
    if (savedMessages)
        ::setenv("LC_MESSAGES", previousMessages.c_str(), 1);
    if (savedLang)
        ::setenv("LANG", previousLang.c_str(), 1);
    else
        ::unsetenv("LANG");
    if (saved)
        ::setenv("LC_ALL", previous.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    EXPECT_FALSE(services->close_windows_titled("Microsoft Windows"));
    EXPECT_FALSE(services->unsafe_removal_notice_title());
}

TEST(FileInstanceLock, SecondHolderIsToldAndCanAskForTheFront) {
    Folder folder;
    const std::string name = "KvUpdaterApp.exeOrvaneSDK Device";
    std::unique_ptr<InstanceLock> first, second;
    int error = 0;
    ASSERT_EQ(acquire_file_instance_lock(folder.path, name, first, error), InstanceResult::First);
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/KvUpdaterApp.exeOrvaneSDK_Device.lock"));
    EXPECT_EQ(acquire_file_instance_lock(folder.path, name, second, error), InstanceResult::AlreadyRunning);
    EXPECT_EQ(second, nullptr);

    EXPECT_FALSE(ask_file_instance_to_front(folder.path, name));  // no handler yet
    int asked = 0;
    first->set_raise_handler([&] {
        ++asked;
        return true;
    });
    EXPECT_TRUE(ask_file_instance_to_front(folder.path, name));
    EXPECT_EQ(asked, 1);

    first.reset();
    EXPECT_FALSE(ask_file_instance_to_front(folder.path, name));
    EXPECT_EQ(acquire_file_instance_lock(folder.path, name, second, error), InstanceResult::First);
}

TEST(FileInstanceLock, NamesCannotLeaveTheFolder) {
    Folder folder;
    std::unique_ptr<InstanceLock> lock;
    int error = 0;
    ASSERT_EQ(acquire_file_instance_lock(folder.path, "../../escape/x", lock, error), InstanceResult::First);
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/_.._.._escape_x.lock"));
    EXPECT_EQ(acquire_file_instance_lock("/nonexistent-folder", "x", lock, error), InstanceResult::Failed);
    EXPECT_NE(error, 0);
}

TEST(VirtualUpdaterServices, ChoicesFromEnvironmentAndSetters) {
    ::setenv("HVX_SIM_OS_CLASS", "2", 1);
    ::setenv("HVX_SIM_ADMIN", "0", 1);
    ::setenv("HVX_SIM_LANGID", "0412", 1);
    ::setenv("HVX_SIM_AUTOPLAY_OPEN", "1", 1);
    auto services = make_virtual_updater_services("/tmp");
    for (const char* var : {"HVX_SIM_OS_CLASS", "HVX_SIM_ADMIN", "HVX_SIM_LANGID", "HVX_SIM_AUTOPLAY_OPEN"})
        ::unsetenv(var);
    EXPECT_EQ(services->os_class(), 2);
    EXPECT_FALSE(services->is_user_admin());
    EXPECT_EQ(services->user_default_language(), 0x0412);
    EXPECT_EQ(services->read_autoplay_open(), true);
    EXPECT_TRUE(services->write_autoplay_open(false));
    EXPECT_EQ(services->autoplay_open(), false);
    services->set_autoplay_open(std::nullopt);
    EXPECT_FALSE(services->write_autoplay_open(true));  // no such setting: nothing is written
    services->set_os_class(7);
    EXPECT_EQ(services->os_class(), 7);

    auto defaults = make_virtual_updater_services("/tmp");
    EXPECT_EQ(defaults->os_class(), 9);
    EXPECT_TRUE(defaults->is_user_admin());
    EXPECT_EQ(defaults->user_default_language(), 0x0409);
    EXPECT_FALSE(defaults->read_autoplay_open());
}

}  // namespace
