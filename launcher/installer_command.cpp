/*
 * Splits the open command into words first and puts the package path and the transform in
 * afterwards, so neither is parsed for blanks or quotes. A failed split or an empty command comes
 * back as an opener_problem, which opener_problem_message turns into a sentence for the user.
 */
#include "launcher/installer_command.h"

namespace hvx::launcher {

namespace {

bool escapable_in_double_quotes(char c) {
    return c == '\\' || c == '"' || c == '$' || c == '`';
}

void replace_all(std::string& text, std::string_view what, std::string_view with) {
    // Searching goes on after the inserted text, so a path that itself contains the placeholder is
    // not expanded again.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

std::optional<std::vector<std::string>> split_command(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    // Tracked apart from the word's length so that empty quotes still make an argument: a "" b
    // gives three words, the middle one empty.
    bool in_word = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (c == ' ' || c == '\t') {
            if (in_word)
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is collected.
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (c == '\'') {
            auto end = command.find('\'', i + 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            word.append(command.substr(i + 1, end - i - 1));
            // Stops on the closing quote, which the loop's own ++i then skips. Text right after it
            // joins the same word: 'a b'c gives a bc.
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= command.size())
                    return std::nullopt;
                if (command[i] == '"')
                    break;
                // Skips the backslash so that the next character is taken literally, even a quote:
                // "a\"b" gives a"b, while "C:\dir" keeps its backslash.
                if (command[i] == '\\' && i + 1 < command.size() && escapable_in_double_quotes(command[i + 1]))
                    ++i;
                word += command[i];
            }
        } else {
            word += c;
        }
    }
    if (in_word)
        words.push_back(std::move(word));
    return words;
}

installer_command build_installer_command(std::string_view open_command, std::string_view package_path,
                                          const install_language& language) {
    auto words = split_command(open_command);
    if (!words)
        return {opener_problem::unreadable_open_command, {}};
    if (words->empty())
        return {opener_problem::no_open_command, {}};
    // Replacing inside finished words leaves their number unchanged, even when the path holds
    // blanks.
    for (auto& word : *words)
        replace_all(word, PACKAGE_PATH_PLACEHOLDER, package_path);
    auto transform = transform_argument(language);
    if (!transform.empty())
        words->push_back(std::move(transform));
    return {opener_problem::none, std::move(*words)};
}

std::string opener_problem_message(opener_problem problem, std::string_view package_name,
                                   std::string_view extension) {
    std::string name = "\"" + std::string(package_name) + "\"";
    std::string type = "\".";
    type += extension;
    type += "\" files";
    switch (problem) {
    case opener_problem::none:
        return {};
    case opener_problem::no_extension:
        return "The installer package " + name +
               " has no file extension, so no program is known to open it.";
    case opener_problem::no_file_type:
        return "No file type is registered for " + type + ", so the installer package " + name +
               " cannot be opened.";
    case opener_problem::no_open_command:
        return "No program is registered to open " + type + ", so the installer package " + name +
               " cannot be opened.";
    case opener_problem::unreadable_open_command:
        return "The program registered to open " + type + " has a command that cannot be read, so the installer package " +
               name + " cannot be opened.";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about an unhandled one.
    return {};
}

}  // namespace hvx::launcher
