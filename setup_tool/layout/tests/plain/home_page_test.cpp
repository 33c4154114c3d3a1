/*
 * Checks which addresses count as web addresses, and that the home page variable replaces the
 * default only when it holds one. Both tests run through a table of cases and name the failing
 * value in the message.
 */
#include "setup_tool/layout/home_page.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

namespace hvx::setup {
namespace {

TEST(HomePage, OnlyPlainWebAddressesGoToTheBrowser) {
    struct address_case {
        const char* address;
        bool accepted;
    };
    // A bare scheme has no host and is refused. A space or line break spoils an address that would
    // otherwise pass.
    const address_case cases[] = {
        {"https://www.halvex.example/", true},
        {"http://halvex.example/support?lang=de", true},
        {"https://", false},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"www.halvex.example", false},
        {"https://halvex.example/ --new-window", false},
        {"https://halvex.example/\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_web_address(c.address), c.accepted) << "'" << c.address << "'";
}

TEST(HomePage, EnvironmentOverridesTheDefaultWithAWebAddressOnly) {
    struct env_case {
        const char* value;  // null: variable unset
        const char* expected;
    };
    const env_case cases[] = {
        {nullptr, DEFAULT_HOME_PAGE},
        {"https://support.halvex.example/cams", "https://support.halvex.example/cams"},
        {"file:///tmp/x.desktop", DEFAULT_HOME_PAGE},
        {"", DEFAULT_HOME_PAGE},
    };
    for (const auto& c : cases) {
        // Null removes the variable, which is a different case from setting it to some value.
        if (c.value == nullptr)
            wxUnsetEnv(HOME_PAGE_VARIABLE);
        else
            wxSetEnv(HOME_PAGE_VARIABLE, c.value);
        EXPECT_EQ(home_page_address(), c.expected) << (c.value ? c.value : "(unset)");
    }
    // The environment belongs to the whole process, so the last case's value would otherwise reach
    // later tests.
    wxUnsetEnv(HOME_PAGE_VARIABLE);
    EXPECT_TRUE(is_web_address(DEFAULT_HOME_PAGE));
}

}  // namespace
}  // namespace hvx::setup
