/*
 * Checks the rules that turn the command line into a package name, its extension and its full
 * path. These are plain text rules: no package has to exist for them to hold.
 */
#include "launcher/package_location.h"

#include <gtest/gtest.h>

namespace hvx::launcher {
namespace {

TEST(PackageLocation, OnlyExactlyOneArgumentNamesThePackage) {
    struct row {
        std::vector<std::string> arguments;
        std::string name;
    };
    // No argument, or more than one, falls back to the default name. A single argument is taken as
    // it is, even when it looks like an option.
    const row rows[] = {
        {{}, "HVXCamSetupTool1011.msi"},
        {{"Other.msi"}, "Other.msi"},
        {{"my pkg; rm -rf x.msi"}, "my pkg; rm -rf x.msi"},
        {{"--help"}, "--help"},
        {{"a.msi", "b.msi"}, "HVXCamSetupTool1011.msi"},
        {{"a.msi", "b.msi", "c.msi"}, "HVXCamSetupTool1011.msi"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.arguments.size());
        EXPECT_EQ(package_name_from_arguments(r.arguments), r.name);
    }
}

TEST(PackageLocation, ExtensionIsTheTextAfterTheLastDot) {
    // Case is kept, and a trailing dot gives the same empty result as no dot.
    const std::pair<const char*, const char*> rows[] = {
        {"HVXCamSetupTool1011.msi", "msi"},
        {"setup.v2.MSI", "MSI"},
        {"no extension", ""},
        {"trailing.", ""},
        {".msi", "msi"},
    };
    for (const auto& [name, extension] : rows)
        EXPECT_EQ(package_extension(name), extension) << name;
}

TEST(PackageLocation, PathJoinsWorkingDirectorySeparatorAndName) {
    EXPECT_EQ(package_path("/home/u/dl", "HVXCamSetupTool1011.msi"), "/home/u/dl/HVXCamSetupTool1011.msi");
    // The separator can be passed in, so Windows paths are checked on other systems too.
    EXPECT_EQ(package_path("C:\\Downloads", "a b.msi", '\\'), "C:\\Downloads\\a b.msi");
}

}  // namespace
}  // namespace hvx::launcher
