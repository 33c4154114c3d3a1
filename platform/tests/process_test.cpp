// Workers started from this program: each argument arrives as given (no
// shell, no splitting at blanks, quotes and backslashes kept), both output
// streams land in the output file, and each worker's exit status is
// reported for that worker. The test program is its own worker: started with
// --hvx-process-child=N, the ProcessChild test prints its arguments and
// exits with N.

#include "platform/process.h"
#include "test_support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

using namespace hvx::platform;

constexpr const char* kChildSwitch = "--hvx-process-child=";

const std::vector<std::string> kHardArguments = {
    "plain", "two words", "", "quote\"inside", "trailing\\", "back\\\\slashes\\\"q", "tab\there",
    "\"whole\"", "a&b|c>d", "%PATH%", "$HOME", "end \\\\",
};

// Each argument as its length and bytes, so blanks and empty ones show; no
// line breaks, which standard output turns into CR LF on Windows.
std::string Framed(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args)
        out += std::to_string(a.size()) + ":" + a + ";";
    return out;
}

std::string Between(const std::string& text, const std::string& begin, const std::string& end) {
    const std::size_t b = text.find(begin);
    const std::size_t e = text.find(end, b == std::string::npos ? 0 : b);
    if (b == std::string::npos || e == std::string::npos)
        return "(markers missing) " + text;
    return text.substr(b + begin.size(), e - b - begin.size());
}

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ChildArgs(int exit, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"worker-name", "--gtest_filter=ProcessChild.*",
                                     kChildSwitch + std::to_string(exit)};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

}  // namespace

TEST(ProcessChild, PrintsItsArgumentsAndExits) {
    const std::vector<std::string> argv = ::testing::internal::GetArgvs();
    int exit = -1;
    for (const std::string& a : argv)
        if (a.rfind(kChildSwitch, 0) == 0)
            exit = std::atoi(a.c_str() + std::string(kChildSwitch).size());
    if (exit < 0)
        return;  // not started as a worker
    std::cout << "ARGS<" << Framed(argv) << ">ARGS" << std::endl;
    std::cerr << "to standard error" << std::endl;
    std::exit(exit);
}

TEST(Process, ArgumentsArriveUnchangedAndBothStreamsAreCaught) {
    hvx::testing::temp_folder dir;
    const std::string output = (dir.path() / "worker.out").string();
    const std::vector<std::string> args = ChildArgs(7, kHardArguments);
    ChildStart start = start_own_program(args, output);
    ASSERT_TRUE(start.process) << start.problem;
    bool ok = false;
    const ChildEnd end = wait_for_any({start.process.get()}, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(end.index, 0u);
    EXPECT_EQ(end.exit, 7);
    const std::string text = Read(output);
    EXPECT_EQ(Between(text, "ARGS<", ">ARGS"), Framed(args));
    EXPECT_NE(text.find("to standard error"), std::string::npos) << text;
}

TEST(Process, EachEndIsReportedForItsOwnWorker) {
    hvx::testing::temp_folder dir;
    const int codes[] = {3, 0, 5};
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int code : codes) {
        ChildStart start = start_own_program(ChildArgs(code, {}), (dir.path() / std::to_string(code)).string());
        ASSERT_TRUE(start.process) << start.problem;
        children.push_back(std::move(start.process));
    }
    std::vector<ChildProcess*> running;
    std::vector<int> index;  // position in `children` of each running one
    for (std::size_t i = 0; i < children.size(); ++i)
        running.push_back(children[i].get()), index.push_back(static_cast<int>(i));
    std::map<int, int> exits;
    while (!running.empty()) {
        bool ok = false;
        const ChildEnd end = wait_for_any(running, ok);
        ASSERT_TRUE(ok);
        ASSERT_LT(end.index, running.size());
        exits[index[end.index]] = end.exit;
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(end.index));
        index.erase(index.begin() + static_cast<std::ptrdiff_t>(end.index));
    }
    EXPECT_EQ(exits, (std::map<int, int>{{0, 3}, {1, 0}, {2, 5}}));
    bool ok = true;
    wait_for_any({}, ok);
    EXPECT_FALSE(ok);  // nothing to wait for
}

TEST(Process, AnOutputFileThatCannotBeMadeStartsNothing) {
    hvx::testing::temp_folder dir;
    ChildStart start = start_own_program(ChildArgs(0, {}), (dir.path() / "missing" / "worker.out").string());
    if (start.process) {
        // Linux learns of it only in the worker, which then exits with 127.
        bool ok = false;
        EXPECT_EQ(wait_for_any({start.process.get()}, ok).exit, 127);
        EXPECT_TRUE(ok);
    } else {
        EXPECT_FALSE(start.problem.empty());
    }
}

TEST(Process, ScratchFoldersAreNewEachTime) {
    std::string problem;
    const std::string a = make_private_scratch_folder("hvx-process-test", problem);
    const std::string b = make_private_scratch_folder("hvx-process-test", problem);
    ASSERT_FALSE(a.empty()) << problem;
    ASSERT_FALSE(b.empty()) << problem;
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::filesystem::is_directory(a));
    EXPECT_NE(std::filesystem::path(a).filename().string().find("hvx-process-test-"), std::string::npos);
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}
