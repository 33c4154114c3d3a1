/*
 * Checks which folder is chosen for user state under different values of XDG_STATE_HOME and HOME,
 * and the reason given when there is none. The real variables are saved first and put back when
 * the test ends.
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Restores an environment variable on leaving the scope, also after a failed assertion. An unset
// variable is told from an empty one by a flag, since both leave the value empty.
struct SavedVariable {
    explicit SavedVariable(const char* name) : name(name) {
        if (const char* v = std::getenv(name))
            value = v, had = true;
    }
    ~SavedVariable() { had ? ::setenv(name, value.c_str(), 1) : ::unsetenv(name); }
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name;
    std::string value;
    bool had = false;
};

}  // namespace

// XDG_STATE_HOME counts only as an absolute path; then HOME's .local/state;
// with neither there is no folder, and the reason names both.
TEST(LinuxUserFolders, StateFolderFollowsTheXdgRules) {
    SavedVariable state("XDG_STATE_HOME"), home("HOME");
    struct Case {
        const char* state;  // nullptr: unset
        const char* home;
        const char* expected;
    } cases[] = {
        {"/var/tmp/state", "/home/u", "/var/tmp/state"},
        {"relative", "/home/u", "/home/u/.local/state"},
        {"", "/home/u", "/home/u/.local/state"},
        {nullptr, "/home/u", "/home/u/.local/state"},
        {nullptr, nullptr, ""},
        {"relative", "", ""},
    };
    for (const Case& c : cases) {
        c.state ? ::setenv("XDG_STATE_HOME", c.state, 1) : ::unsetenv("XDG_STATE_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        std::string problem;
        EXPECT_EQ(hvx::platform::user_state_folder(problem).string(), c.expected) << (c.state ? c.state : "(unset)");
        // A reason is given exactly when no folder was found.
        EXPECT_EQ(problem.empty(), *c.expected != '\0');
        if (!problem.empty()) {
            EXPECT_EQ(problem, "neither XDG_STATE_HOME nor HOME is set");
        }
    }
}
