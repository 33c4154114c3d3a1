/*
 * Checks how CKvLogger formats lines, starts a fresh log on each run and refuses paths it must not
 * write to. The tests that touch the disk declare a ScratchFolder first: it makes a new temporary
 * folder the current directory, so the relative names given to the logger and to ReadFile meet
 * there. Being declared first, it is destroyed last, after the loggers in the same test. A refused
 * logger still exists as an object, but Log and GetLastError give -11.
 */
#include "updater/app/kv_logger.h"
#include "updater/app/tests/special_files.h"
#include "updater/app/tests/updater_test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <utility>
#include <vector>

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

// Binary mode keeps "\r\n" as written, so line ends can be compared; a file that cannot be opened
// reads as an empty string.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(LoggerLine, DateColonTextAndCrLf) {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    // tm_mon counts from 0, so 2 is March. strftime prints tm_wday as given, hence the 2 below for
    // a Tuesday.
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    when.tm_sec = 9;
    when.tm_wday = 2;
    char stamp[64];
    // "%c" depends on the locale, so the expected stamp is computed here instead of spelled out.
    std::strftime(stamp, sizeof stamp, "%c", &when);
    EXPECT_EQ(CKvLogger::FormatLine(when, "Firmware Update, Version: 1.824.0.000"),
              std::string(stamp) + ": Firmware Update, Version: 1.824.0.000\r\n");
    // Each line feed becomes "\r\n" and one more is added at the end, so text that already ends in
    // a line feed leaves an empty line.
    EXPECT_EQ(CKvLogger::FormatLine(when, "a\nb\n"), std::string(stamp) + ": a\r\nb\r\n\r\n");
}

TEST(Logger, WritesFlushedLinesAndStartsAnewEachRun) {
    ScratchFolder folder;
    {
        CKvLogger logger("", true);
        EXPECT_TRUE(logger.IsLogging());
        EXPECT_EQ(logger.FileName(), "updater_log.txt");
        EXPECT_EQ(logger.Log("first"), 0);
        std::string content = ReadFile("updater_log.txt");  // flushed while open
        // ": first\r\n" is 9 characters: 2 + 5 + 2.
        EXPECT_EQ(content.substr(content.size() - 9), ": first\r\n");
    }
    {
        CKvLogger logger("updater_log.txt", true);
        logger.Log("second");
    }
    std::string content = ReadFile("updater_log.txt");
    EXPECT_EQ(content.find("first"), std::string::npos);
    EXPECT_NE(content.find(": second\r\n"), std::string::npos);
}

TEST(Logger, OffWhenDisabledUnopenableOrInUse) {
    ScratchFolder folder;
    CKvLogger off("log.txt", false);
    EXPECT_EQ(off.Log("x"), -11);
    EXPECT_EQ(off.GetLastError(), -11);

    CKvLogger missing("no/such/folder/log.txt", true);
    EXPECT_EQ(missing.Log("x"), -11);

    CKvLogger first("shared.txt", true);
    first.Log("kept");
    CKvLogger second("shared.txt", true);  // other writers are excluded
    EXPECT_EQ(second.Log("lost"), -11);
    first.Log("still");
    // "kept" must survive too: the refused second logger may not empty the file before it finds it
    // in use.
    std::string content = ReadFile("shared.txt");
    EXPECT_NE(content.find("kept"), std::string::npos);
    EXPECT_NE(content.find("still"), std::string::npos);
}

// The program runs privileged: a log path planted as a link, or naming
// something other than a plain file, must never be opened and emptied.
TEST(Logger, RefusesLinksAndFilesThatAreNotPlain) {
    ScratchFolder folder;
    namespace fs = std::filesystem;
    std::ofstream("victim.txt") << "precious";
    fs::create_directory("folder");
    std::ofstream("two-names.txt") << "kept too";
    // A hard link looks like any regular file; only its count of names gives it away.
    fs::create_hard_link("two-names.txt", "second-name.txt");
    struct Case {
        std::string path;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"folder", "not a regular file"},
        {NullDevicePath(), "not a regular file"},
        {"second-name.txt", "other names"},
    };
    // Planted where the system (and the test's rights) allow.
    const bool fifo = MakeFifo("pipe");
    if (fifo)
        cases.push_back({"pipe", "not a regular file"});
    for (const auto& [target, link] : {std::pair<const char*, const char*>{"victim.txt", "to-victim.txt"},
                                       {"nowhere.txt", "dangling.txt"},
                                       {"folder", "to-folder"}})
        if (MakeSymlink(target, link))
            cases.push_back({link, "symbolic link"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CKvLogger logger(c.path, true);
        EXPECT_FALSE(logger.IsLogging());
        EXPECT_EQ(logger.GetLastError(), -11);
        EXPECT_EQ(logger.Log("x"), -11);
        EXPECT_NE(logger.Problem().find(c.path), std::string::npos) << logger.Problem();
        EXPECT_NE(logger.Problem().find(c.reason), std::string::npos) << logger.Problem();
    }
    EXPECT_EQ(ReadFile("victim.txt"), "precious");
    EXPECT_EQ(ReadFile("two-names.txt"), "kept too");
    // Opening through the dangling link for writing could have created its target, so the target
    // must still be absent.
    EXPECT_FALSE(fs::exists("nowhere.txt"));
    EXPECT_EQ(fs::is_fifo("pipe"), fifo);

    // A plain file, new or old, is still a log; turning logging off is no problem.
    std::ofstream("old.txt") << "old";
    for (const char* path : {"new.txt", "old.txt"}) {
        CKvLogger logger(path, true);
        EXPECT_TRUE(logger.IsLogging()) << path;
        EXPECT_TRUE(logger.Problem().empty()) << path;
    }
    EXPECT_TRUE(CKvLogger("off.txt", false).Problem().empty());
}

}  // namespace
