// A deployment's configuration file over the bound values: numbers, texts
// and a drive table replace theirs; a bad line applies nothing.

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_deployment.h"
#include "updater/app/kv_resource.h"
#include "updater/app/tests/updater_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hvx::updater {
namespace {

using testing::ScratchFolder;
using testing::TestModule;

// The six settings are four values and two drive rows; the # line is not counted. The first value
// line ends in CRLF and the numbers mix decimal with 0x form, so both spellings must parse. The
// two drive rows replace the whole bound table rather than adding to it, hence an EntryCount of 2.
TEST(Deployment, ValuesAndDriveTableReplaceTheBoundOnes) {
    ScratchFolder cwd;
    std::ofstream("updater.cfg") << "# sample\n187 u32 0\r\n186 u32 0x0\n197 text \"SDK3.20\"\n185 u16 0xA0FF\n"
                                    "drive \",Data,0,0x0A,0\"\ndrive \"updater.sb,Updater,1,0xFE,0\"\n";
    ResourceModule module = TestModule();
    std::string error;
    ASSERT_EQ(ApplyDeploymentFile("updater.cfg", module, error), 6) << error;
    CKvConfigInfo config;
    CKvResource resource(&config, 0x0409, module);
    config.Load(&resource);
    EXPECT_EQ(config.ForceRecovery(), 0);
    EXPECT_EQ(config.RecoverMtpAndLimited(), 0);
    EXPECT_TRUE(config.IsSdk3());
    std::uint16_t pid = 0;
    config.MtpProductId(pid);
    EXPECT_EQ(pid, 0xA0FF);
    EXPECT_EQ(config.EntryCount(), 2);
    // Preset to a value that is no row here, so reading 1 proves that the row tagged 0xFE was
    // found.
    std::uint8_t updater = 0xFF;
    config.FindUpdaterEntry(updater);
    EXPECT_EQ(updater, 1);
}

// Each case is one malformed line, such as 70000 for a u16, whose largest value is 65535, or a
// text without its quotes.
TEST(Deployment, BadLinesApplyNothing) {
    ScratchFolder cwd;
    const char* bad[] = {"187 u32 -1\n", "187 u16 70000\n", "187 bytes 1\n", "197 text SDK\n", "drive updater.sb\n",
                         "x u32 1\n", "300 u16 1\n"};
    for (const char* line : bad) {
        std::ofstream("updater.cfg") << "187 u32 0\n" << line;
        ResourceModule module = TestModule();
        std::string error;
        EXPECT_EQ(ApplyDeploymentFile("updater.cfg", module, error), -1) << line;
        EXPECT_NE(error.find("updater.cfg:2:"), std::string::npos) << error;
        CKvConfigInfo config;
        CKvResource resource(&config, 0x0409, module);
        config.Load(&resource);
        EXPECT_EQ(config.ForceRecovery(), 1) << "nothing applied: " << line;
    }
    ResourceModule module = TestModule();
    std::string error;
    EXPECT_EQ(ApplyDeploymentFile("/no/such/updater.cfg", module, error), -1);
}

}  // namespace
}  // namespace hvx::updater
