#include "setup_tool/app/catalog_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace hvx::setup {
namespace {

std::string installed(const std::string& bin) {
    return (std::filesystem::path(bin) / HVX_INSTALLED_CATALOGS).lexically_normal().string();
}

// "./lang" under the working folder stays the first place; then "lang" beside
// the program (the Windows package's layout), the installed catalogs beside
// <prefix>/bin, then the build tree's beside setup_tool/app.
TEST(CatalogFolders, WorkingFolderFirstThenBesideTheProgramThenInstalledThenBuildTree) {
    struct Case {
        const char* program;
        std::string beside, installed, build;
    };
    const Case cases[] = {
        {"/usr/bin/HVXCamSetupTool", "/usr/bin/lang", installed("/usr/bin"), "/usr/lang"},
        {"/opt/hvx cam/HVXCamSetupTool.exe", "/opt/hvx cam/lang", installed("/opt/hvx cam"), "/opt/lang"},
        {"/work/build/setup_tool/app/HVXCamSetupTool", "/work/build/setup_tool/app/lang",
         installed("/work/build/setup_tool/app"), "/work/build/setup_tool/lang"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        wxArrayString prefixes = catalog_prefixes(c.program);
        ASSERT_EQ(prefixes.size(), 4u);
        EXPECT_EQ(prefixes[0], "./lang");
        EXPECT_EQ(prefixes[1], c.beside);
        EXPECT_EQ(prefixes[2], c.installed);
        EXPECT_EQ(prefixes[3], c.build);
    }
}

TEST(CatalogFolders, UnknownProgramFileLeavesTheWorkingFolder) {
    wxArrayString prefixes = catalog_prefixes(wxString());
    ASSERT_EQ(prefixes.size(), 1u);
    EXPECT_EQ(prefixes[0], "./lang");
}

}  // namespace
}  // namespace hvx::setup
