#include "platform/user_folders.h"

#include <cstdlib>
#include <gtest/gtest.h>

// The state folder is %LOCALAPPDATA% as the environment names it, and only
// an absolute path counts: HOME plays no part on Windows.
TEST(WindowsUserFolders, StateFolderIsTheLocalApplicationDataFolder) {
    const char* saved = std::getenv("LOCALAPPDATA");
    const std::string previous = saved ? saved : "";
    struct Case {
        const char* value;  // "": unset
        const char* expected;
    } cases[] = {
        {"C:\\Users\\u\\AppData\\Local", "C:\\Users\\u\\AppData\\Local"},
        {"relative\\folder", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        ::_putenv_s("LOCALAPPDATA", c.value);  // an empty value removes it
        ::_putenv_s("HOME", "C:\\Users\\u");
        std::string problem;
        EXPECT_EQ(hvx::platform::user_state_folder(problem).string(), c.expected) << c.value;
        EXPECT_EQ(problem.empty(), *c.expected != '\0') << c.value;
    }
    ::_putenv_s("LOCALAPPDATA", previous.c_str());
}
