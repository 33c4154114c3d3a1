/*
 * Checks how a command line becomes switch flags, an error code, a log file name, a forced
 * language or ROM revision, and usage text. The fixture builds a configuration and a resource on a
 * test module, and Parse hands that configuration to a new processor. Parsing can write into the
 * configuration, so tests call Load again when they need fresh values. The forced ROM revision
 * lives outside these objects, which is why SetUp sets it back to 0.
 */
#include "updater/app/kv_cmd_line.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/app/tests/updater_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

class CmdLineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetForcedRomRevision(0);
        Load();
    }
    void Load() {
        // The two depend on each other: the resource is built with the configuration, and the
        // configuration then loads its values from the resource, so that call has to come last.
        config_ = std::make_unique<CKvConfigInfo>();
        resource_ = std::make_unique<CKvResource>(config_.get(), 0x0409, module_);
        config_->Load(resource_.get());
    }
    CKvCmdLineProcessor Parse(const std::string& line) { return CKvCmdLineProcessor(config_.get(), line); }

    ResourceModule module_ = TestModule();
    std::unique_ptr<CKvConfigInfo> config_;
    std::unique_ptr<CKvResource> resource_;
};

// Which fields a command line sets: a=autostart q=autoquit d=default
// l=log e=english f=format h=help 6=fat16 r=recover2dd s=std v=adv m=min
// S=silent E=erasemedia.
std::string Flags(const CKvCmdLineProcessor& p) {
    // The letters follow the order of the add calls, not that of the command line: "/log Out.TXT
    // /autostart" gives "al".
    std::string out;
    auto add = [&](int on, char c) {
        if (on)
            out += c;
    };
    add(p.Autostart(), 'a');
    add(p.Autoquit(), 'q');
    add(p.Default(), 'd');
    add(p.LogEnabled(), 'l');
    add(p.LogInEnglish(), 'e');
    add(p.Format(), 'f');
    add(p.Help(), 'h');
    add(p.Fat16(), '6');
    add(p.TwoDataDrives(), 'r');
    add(p.Standard(), 's');
    add(p.Advanced(), 'v');
    add(p.Minimal(), 'm');
    add(p.Silent(), 'S');
    add(p.EraseMedia(), 'E');
    return out;
}

TEST_F(CmdLineFixture, Switches) {
    // Switch names match in upper or lower case, while the log file's name keeps its own spelling.
    // /silent brings autostart, autoquit and default with it, and /recover2dd brings format. More
    // than one of /std, /adv and /min gives -3, yet their flags stay set.
    struct Case {
        const char* line;
        const char* flags;
        int result;
        const char* logFile;
    } cases[] = {
        {"", "", 0, ""},
        {"/LOG", "l", 0, ""},
        {"-log", "l", 0, ""},
        {"/log out.txt", "l", 0, "out.txt"},
        {"/log Out.TXT /autostart", "al", 0, "Out.TXT"},
        {"/log english x.txt", "le", 0, "x.txt"},
        {"/log /tmp/min/format.txt", "l", 0, "/tmp/min/format.txt"},
        {"/log /std", "ls", 0, ""},
        {"/formatdata", "f", 0, ""},
        {"/autoall", "aqd", 0, ""},
        {"/silent", "aqdS", 0, ""},
        {"/std /min", "sm", -3, ""},
        {"/std /adv /min", "svm", -3, ""},
        {"/silent /std /min", "aqdsmS", -3, ""},
        {"-ADV", "v", 0, ""},
        {"/?", "h", 0, ""},
        {"/fat16 /erasemedia", "6E", 0, ""},
        {"/recover2dd", "fr", 0, ""},
        {"   /autoquit    /default   ", "qd", 0, ""},
        {"log min std", "", 0, ""},
        // A token that holds a switch name after '/' or '-' is that switch,
        // never the log file's name; a path with a folder stays a name.
        {"/log /formatdata", "lf", 0, ""},
        {"/log english -autostartnow", "ale", 0, ""},
        {"/log my-format.txt", "lf", 0, ""},
        {"/log ./my-format.txt", "l", 0, "./my-format.txt"},
        {"/log /var/log/updater.txt", "l", 0, "/var/log/updater.txt"},
        {"/recover2dd /formatdata", "fr", 0, ""},
    };
    for (const auto& c : cases) {
        auto p = Parse(c.line);
        EXPECT_EQ(Flags(p), c.flags) << c.line;
        EXPECT_EQ(p.GetLastError(), c.result) << c.line;
        EXPECT_EQ(p.LogFileName(), c.logFile) << c.line;
    }
}

TEST_F(CmdLineFixture, LanguageAndRomId) {
    // The first number forms the low part and the second is shifted left by 10 bits: 9,1 gives
    // 0x0400 + 9 = 0x0409. Digits are read as hexadecimal, since 12,1 gives 0x0412 and not 0x040C.
    // A missing or unreadable number gives 0.
    EXPECT_EQ(Parse("/lang 9,1").ForcedLanguage(), 0x0409);
    EXPECT_EQ(Parse("/lang 7,2").ForcedLanguage(), 0x0807);
    EXPECT_EQ(Parse("/lang 12,1").ForcedLanguage(), 0x0412);
    EXPECT_EQ(Parse("/lang").ForcedLanguage(), 0);
    EXPECT_EQ(Parse("/lang x,y").ForcedLanguage(), 0);
    EXPECT_EQ(Parse("/lang 9").ForcedLanguage(), 0);

    Parse("/romid 3");
    EXPECT_EQ(ForcedRomRevision(), 3);
    // The revision outlives the parser, so the 3 from above has to be cleared before the next line
    // can show that a word sets nothing.
    SetForcedRomRevision(0);
    Parse("/romid three");
    EXPECT_EQ(ForcedRomRevision(), 0);
    // 70000 does not fit in 16 bits. It is dropped as a whole; keeping its low 16 bits would give
    // 4464.
    Parse("/romid 70000");
    EXPECT_EQ(ForcedRomRevision(), 0);
}

TEST_F(CmdLineFixture, Recover2ddWithFolderSetsTheConfiguration) {
    auto p = Parse("/recover2dd Content");
    EXPECT_EQ(p.SecondDriveFolderGiven(), 1);
    EXPECT_EQ(config_->TwoDataDrives(), 1);
    EXPECT_EQ(config_->SecondDriveFolder(), "Content");

    // The first parse wrote its folder into the configuration, so without a fresh one Content
    // would still be there for the next check.
    Load();
    auto q = Parse("/recover2dd /format");
    EXPECT_EQ(q.SecondDriveFolderGiven(), 0);
    EXPECT_EQ(config_->HasSecondDriveFolder(), 0);

    Load();
    auto r = Parse("/recover2dd /formatdata");
    EXPECT_EQ(r.SecondDriveFolderGiven(), 0);
    EXPECT_EQ(config_->HasSecondDriveFolder(), 0);
}

TEST_F(CmdLineFixture, ConfiguredAutostartAndAutoquitSurviveWithoutTheSwitch) {
    SetInfo(module_, 199, Le(1, 4));
    SetInfo(module_, 200, Le(1, 4));
    // SetUp has already loaded a configuration from the module, so the two entries set above take
    // effect only after another Load.
    Load();
    auto p = Parse("/log");
    EXPECT_EQ(p.Autostart(), 1);
    EXPECT_EQ(p.Autoquit(), 1);
    EXPECT_EQ(p.Default(), 0);
}

TEST_F(CmdLineFixture, UsageTextFillsEveryPlaceholder) {
    std::string usage = Parse("/?").UsageText(*resource_);
    EXPECT_EQ(usage.find("%s"), std::string::npos);
    EXPECT_EQ(usage.rfind("Command Line Usage: \r\n\nKvUpdaterApp.exe [/autostart] [/autoquit] [/default] "
                          "[/autoall] [/format] [/erasemedia]\n\t\t[/log logfilename] [/log English] [/?] "
                          "[/lang x,x]\r\n\nwhere: \r\n\n/autostart\t - will start",
                          0),
              0u);
    EXPECT_NE(usage.find("/autoall\t\t - same as passing /autostart, /autoquit and /default together."),
              std::string::npos);
    EXPECT_NE(usage.find("/lang x,x\t\t - Force firmware language resource\r\n"), std::string::npos);
}

// A token that looks like a switch but names none is a mistake the program
// refuses; arguments of log, recover2dd, lang and romid are never switches.
TEST_F(CmdLineFixture, UnknownSwitches) {
    // The expected value is the token as typed, dashes included, or an empty string when nothing
    // is unknown.
    const struct {
        const char* line;
        const char* unknown;
    } rows[] = {
        {"/autostart /autoquit", ""},
        {"-silent /log out.txt", ""},
        {"/log /tmp/logs/out.txt /format", ""},
        {"/recover2dd /tmp/keep /lang 9,1 /romid 3", ""},
        {"/log English out.txt", ""},
        {"/formatdata", ""},  // holds /format: taken as it, as ever
        {"/autostrat", "/autostrat"},
        {"/silent --frobnicate", "--frobnicate"},
        {"-x", "-x"},
        {"/tmp/out.txt", "/tmp/out.txt"},  // a path without /log before it
    };
    for (const auto& r : rows)
        EXPECT_EQ(Parse(r.line).UnknownSwitch(), r.unknown) << r.line;
}

TEST_F(CmdLineFixture, LogIntoAFolderThatDoesNotExistIsAProblem) {
    // The process id keeps the name apart from that of other test processes, and the test does not
    // create the folder.
    const std::string missing = ::testing::TempDir() + "no-such-folder-" + std::to_string(::getpid());
    EXPECT_EQ(Parse("/log " + missing + "/out.txt").LogFolderProblem(),
              "cannot write the log file " + missing + "/out.txt: " + missing + " does not exist");
    // TempDir ends with a separator, so the name can be appended directly. The next rows have no
    // folder to check, or no /log to make the path matter.
    EXPECT_EQ(Parse("/log " + ::testing::TempDir() + "out.txt").LogFolderProblem(), "");
    EXPECT_EQ(Parse("/log out.txt").LogFolderProblem(), "");
    EXPECT_EQ(Parse("/log").LogFolderProblem(), "");
    EXPECT_EQ(Parse("/autostart " + missing + "/out.txt").LogFolderProblem(), "") << "no log asked for";
}

// The usage names the program as this system calls it and lists /silent.
TEST_F(CmdLineFixture, UsageTextNamesTheProgramAndListsSilent) {
    CKvCmdLineProcessor::SetProgramName("KvUpdaterApp");
    std::string usage = Parse("/?").UsageText(*resource_);
    // The program name is static, so it is put back before the checks; another test expects the
    // default KvUpdaterApp.exe.
    CKvCmdLineProcessor::SetProgramName("");
    EXPECT_EQ(usage.rfind("Command Line Usage: \r\n\nKvUpdaterApp [/autostart]", 0), 0u) << usage;
    EXPECT_NE(usage.find("/silent\t\t - runs as /autoall without a window"), std::string::npos);
    EXPECT_EQ(usage.find(".exe"), std::string::npos);
    // Unlike UsageText, this text needs neither a parsed command line nor a resource.
    const std::string help = CKvCmdLineProcessor::HelpText();
    for (const char* name : {"/autostart", "/autoquit", "/default", "/autoall", "/silent", "/format", "/fat16",
                             "/erasemedia", "/recover2dd", "/std", "/adv", "/min", "/lang", "/romid", "/log", "/?",
                             "--help", "--version"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

}  // namespace
