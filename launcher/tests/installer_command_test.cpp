/*
 * Pins down how the open command of a file type becomes the argument list that starts the
 * installer. split_command cuts the command text into words by shell-like quoting, and
 * build_installer_command puts the package path where the placeholder stands and adds the
 * transform of the chosen language. The last test covers the texts shown when no such command can
 * be built.
 */
#include "launcher/installer_command.h"

#include <gtest/gtest.h>

namespace hvx::launcher {
namespace {

using words = std::vector<std::string>;

const std::string PLACEHOLDER(PACKAGE_PATH_PLACEHOLDER);

TEST(SplitCommand, QuotingRules) {
    struct row {
        const char* command;
        words expected;
    };
    // Inside double quotes a backslash is dropped before a double quote, a backslash, $ or a
    // backtick, but kept before ordinary letters, so C:\dir\a stays whole. Touching pieces form
    // one word (a"b c"d gives ab cd), and an empty pair of quotes still counts as a word.
    const row rows[] = {
        {"", {}},
        {"   \t ", {}},
        {"/usr/bin/open file", {"/usr/bin/open", "file"}},
        {"  a \t b  ", {"a", "b"}},
        {"run \"two words\" 'single quoted'", {"run", "two words", "single quoted"}},
        {"a\"b c\"d", {"ab cd"}},
        {"x \"\" ''", {"x", "", ""}},
        {R"(x "say \"hi\" \\ \$HOME \`id\`")", {"x", R"(say "hi" \ $HOME `id`)"}},
        {R"(x "C:\dir\a")", {"x", R"(C:\dir\a)"}},
        {R"("C:\Windows\System32\msiexec.exe" /i file)", {R"(C:\Windows\System32\msiexec.exe)", "/i", "file"}},
        {"x 'no $expansion; \"here\"'", {"x", "no $expansion; \"here\""}},
        {"a;b|c&d $(e) `f`", {"a;b|c&d", "$(e)", "`f`"}},
    };
    for (const auto& r : rows) {
        auto result = split_command(r.command);
        ASSERT_TRUE(result.has_value()) << r.command;
        EXPECT_EQ(*result, r.expected) << r.command;
    }
}

TEST(SplitCommand, UnterminatedQuoteIsRejected) {
    // In the last command the backslash escapes the final quote, so the word is still open when
    // the text ends.
    for (const char* command : {"a \"b", "a 'b", R"(a "b\")"})
        EXPECT_FALSE(split_command(command).has_value()) << command;
}

TEST(BuildInstallerCommand, PackagePathAndTransformAreSingleArguments) {
    const std::string hostile = "/w/my pkg \"v2\"; touch /tmp/x; echo $HOME 'q' `id`.msi";
    struct row {
        std::string open_command;
        int language;
        words expected;
    };
    // The placeholder may stand alone, in quotes or inside a longer word; the path goes in whole
    // and is not split again. Selection 0 adds no transform, and a command without a placeholder
    // gets the transform but not the path.
    const row rows[] = {
        {"/x/rec.sh " + PLACEHOLDER, 0, {"/x/rec.sh", hostile}},
        {"/x/rec.sh " + PLACEHOLDER, 3, {"/x/rec.sh", hostile, "TRANSFORMS=\":de-de.mst\""}},
        {"/x/rec.sh --flag \"quoted arg\" \"" + PLACEHOLDER + "\"", 4,
         {"/x/rec.sh", "--flag", "quoted arg", hostile, "TRANSFORMS=\":fr-fr.mst\""}},
        {"viewer --url=file://" + PLACEHOLDER, 1,
         {"viewer", "--url=file://" + hostile, "TRANSFORMS=\":zh-tw.mst\""}},
        {"/x/rec.sh", 2, {"/x/rec.sh", "TRANSFORMS=\":zh-cn.mst\""}},
    };
    for (const auto& r : rows) {
        auto command = build_installer_command(r.open_command, hostile, language_for_selection(r.language));
        EXPECT_EQ(command.problem, opener_problem::none) << r.open_command;
        EXPECT_EQ(command.arguments, r.expected) << r.open_command;
    }
}

TEST(BuildInstallerCommand, PathHoldingThePlaceholderTextIsTakenLiterally) {
    // The path itself contains the placeholder text, so replacing must not search again in what it
    // has just put in.
    const std::string path = "/w/" + PLACEHOLDER + ".msi";
    auto command = build_installer_command("open " + PLACEHOLDER, path, language_for_selection(0));
    EXPECT_EQ(command.arguments, (words{"open", path}));
}

TEST(BuildInstallerCommand, EmptyOrUnreadableCommandIsAProblem) {
    const auto& english = language_for_selection(0);
    EXPECT_EQ(build_installer_command("", "/w/a.msi", english).problem, opener_problem::no_open_command);
    EXPECT_EQ(build_installer_command("  ", "/w/a.msi", english).problem, opener_problem::no_open_command);
    // The opening quote is never closed. That is a different problem from a command without words,
    // and no partial argument list comes back with it.
    auto unreadable = build_installer_command("\"/x/rec.sh " + PLACEHOLDER, "/w/a.msi", english);
    EXPECT_EQ(unreadable.problem, opener_problem::unreadable_open_command);
    EXPECT_TRUE(unreadable.arguments.empty());
}

TEST(OpenerProblemMessage, NamesTheExtensionAndThePackage) {
    for (auto problem : {opener_problem::no_file_type, opener_problem::no_open_command,
                         opener_problem::unreadable_open_command}) {
        auto message = opener_problem_message(problem, "Setup1011.msi", "msi");
        EXPECT_NE(message.find("\".msi\""), std::string::npos) << message;
        EXPECT_NE(message.find("\"Setup1011.msi\""), std::string::npos) << message;
    }
    auto no_extension = opener_problem_message(opener_problem::no_extension, "Setup1011", "");
    EXPECT_NE(no_extension.find("no file extension"), std::string::npos) << no_extension;
    EXPECT_TRUE(opener_problem_message(opener_problem::none, "a.msi", "msi").empty());
}

}  // namespace
}  // namespace hvx::launcher
