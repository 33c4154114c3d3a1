// The Linux updater services: the operating-system class, the language from
// the locale variables and the administrator answer.

#include "platform/environment.h"
#include "platform/updater_services.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace hvx::platform;

namespace {

TEST(LinuxUpdaterServices, ClassLanguageAndAdministrator) {
    auto services = make_linux_updater_services();
    EXPECT_EQ(services->os_class(), 9);
    // Only the root case is checked; for other users the answer is left open.
    if (::geteuid() == 0) {
        EXPECT_TRUE(services->is_user_admin());
    }
    struct Case {
        const char* locale;
        // The encoding after the dot and the modifier after @ play no part. Chinese depends on the
        // region, with HK going with TW and SG with CN, while de_AT and fr_CA get the same value
        // as plain German and French. C and the unlisted pt_BR fall back to 0x0409.
        std::uint16_t language;
    } cases[] = {{"de_DE.UTF-8", 0x0407}, {"zh_TW.UTF-8", 0x0404}, {"zh_CN.UTF-8", 0x0804}, {"ko_KR", 0x0412},
                 {"en_GB.UTF-8", 0x0809}, {"fr_CA", 0x040C},        {"C", 0x0409},           {"pt_BR", 0x0409},
                 {"es_ES.UTF-8", 0x000A}, {"es_MX", 0x000A},        {"it_IT.UTF-8", 0x0410}, {"ja_JP.eucJP", 0x0411},
                 {"zh_HK.UTF-8", 0x0404}, {"zh_SG", 0x0804},        {"de_AT@euro", 0x0407},  {"C.UTF-8", 0x0409}};
    const char* saved = std::getenv("LC_ALL");
    // Copied at once, because the pointer from getenv may no longer be valid after the variable is
    // changed.
    std::string previous = saved ? saved : "";
    for (const auto& c : cases) {
        set_environment_variable("LC_ALL", c.locale);
        EXPECT_EQ(services->user_default_language(), c.language) << c.locale;
    }
    // Without LC_ALL, LC_MESSAGES comes before LANG.
    const char* savedMessages = std::getenv("LC_MESSAGES");
    const char* savedLang = std::getenv("LANG");
    std::string previousMessages = savedMessages ? savedMessages : "", previousLang = savedLang ? savedLang : "";
    // LC_ALL overrides the other two, so it has to go before they can be tested.
    unset_environment_variable("LC_ALL");
    set_environment_variable("LC_MESSAGES", "ja_JP.UTF-8");
    set_environment_variable("LANG", "de_DE.UTF-8");
    EXPECT_EQ(services->user_default_language(), 0x0411);
    unset_environment_variable("LC_MESSAGES");
    EXPECT_EQ(services->user_default_language(), 0x0407);
    // No else is needed here: the variable was already unset above. LANG and LC_ALL do need one.
    if (savedMessages)
        set_environment_variable("LC_MESSAGES", previousMessages.c_str());
    if (savedLang)
        set_environment_variable("LANG", previousLang.c_str());
    else
        unset_environment_variable("LANG");
    if (saved)
        set_environment_variable("LC_ALL", previous.c_str());
    else
        unset_environment_variable("LC_ALL");
    // Neither window service has anything to offer on Linux: no window is closed and there is no
    // notice title.
    EXPECT_FALSE(services->close_windows_titled("Microsoft Windows"));
    EXPECT_FALSE(services->unsafe_removal_notice_title());
}

}  // namespace
