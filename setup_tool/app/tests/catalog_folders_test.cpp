#include "setup_tool/app/catalog_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace hvx::setup {
namespace {

std::string installed(const std::string& bin) {
    return (std::filesystem::path(bin) / HVX_INSTALLED_CATALOGS).lexically_normal().string();
}

// "./lang" under the working folder stays the first place; then the installed
// catalogs beside <prefix>/bin, then the build tree's beside setup_tool/app.
TEST(CatalogFolders, WorkingFolderFirstThenInstalledThenBuildTree) {
    struct Case {
        const char* program;
        std::string installed, build;
    };
    const Case cases[] = {
        {"/usr/bin/HVXCamSetupTool", installed("/usr/bin"), "/usr/lang"},
        {"/opt/hvx cam/bin/HVXCamSetupTool", installed("/opt/hvx cam/bin"), "/opt/hvx cam/lang"},
        {"/work/build/setup_tool/app/HVXCamSetupTool", installed("/work/build/setup_tool/app"),
         "/work/build/setup_tool/lang"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        wxArrayString prefixes = catalog_prefixes(c.program);
        ASSERT_EQ(prefixes.size(), 3u);
        EXPECT_EQ(prefixes[0], "./lang");
        EXPECT_EQ(prefixes[1], c.installed);
        EXPECT_EQ(prefixes[2], c.build);
    }
}

TEST(CatalogFolders, UnknownProgramFileLeavesTheWorkingFolder) {
    wxArrayString prefixes = catalog_prefixes(wxString());
    ASSERT_EQ(prefixes.size(), 1u);
    EXPECT_EQ(prefixes[0], "./lang");
}

}  // namespace
}  // namespace hvx::setup
