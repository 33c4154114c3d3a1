// The open command registered for the package's file type, split into the
// installer's arguments. The input is the command, a NUL, the package path
// and a last byte choosing the language. Arguments quoted again split back
// to the same list, and the package path always travels as one argument,
// whatever characters it holds.

#include "launcher/installer_command.h"
#include "test_support/fuzz_check.h"

using namespace hvx::launcher;

namespace {

// Each argument in double quotes, with the four characters a backslash
// escapes there.
std::string quoted(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) {
        out += out.empty() ? "\"" : " \"";
        for (char c : word) {
            if (c == '\\' || c == '"' || c == '$' || c == '`')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = hvx::fuzz::as_text(data, size);
    int language = 0;
    if (!text.empty()) {
        language = static_cast<unsigned char>(text.back()) % (LANGUAGE_COUNT + 1) - 1;
        text.remove_suffix(1);
    }
    const std::size_t nul = text.find('\0');
    const std::string_view command = text.substr(0, nul);
    const std::string path(nul == std::string_view::npos ? std::string_view("/w/p.msi") : text.substr(nul + 1));

    auto words = split_command(command);
    if (!words)
        return 0;
    for (const auto& word : *words)
        HVX_FUZZ_CHECK(!word.empty() || command.find_first_of("\"'") != std::string_view::npos);
    auto again = split_command(quoted(*words));
    HVX_FUZZ_CHECK(again && *again == *words);

    const install_language& lang = language_for_selection(language);
    const std::string transform = transform_argument(lang);
    auto built = build_installer_command(std::string(command) + " " + std::string(PACKAGE_PATH_PLACEHOLDER), path, lang);
    if (words->empty()) {
        // The placeholder alone is taken as the program.
        HVX_FUZZ_CHECK(built.problem != opener_problem::none || built.arguments.front() == path);
        return 0;
    }
    HVX_FUZZ_CHECK(built.problem == opener_problem::none);
    HVX_FUZZ_CHECK(built.arguments.size() == words->size() + 1 + (transform.empty() ? 0 : 1));
    HVX_FUZZ_CHECK(built.arguments[words->size()] == path);
    if (!transform.empty())
        HVX_FUZZ_CHECK(built.arguments.back() == transform);
    return 0;
}
