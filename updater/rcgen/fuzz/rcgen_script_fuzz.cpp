// kv_rcgen on a resource script: the input is the script, compiled by the
// tool's own entry point in a scratch folder that also holds a small file
// for "file" entries. The tool either writes its output and says 0, or says
// 1 and leaves no output behind; numeric ids in the output are the script's
// ids read as decimal numbers.

#include "test_support/fuzz_check.h"
#include "test_support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

// The tool's main(), renamed when compiled into this target.
int kv_rcgen_main(int argc, char** argv);

namespace fs = std::filesystem;

namespace {

// The ids of the script's resource lines and string lines in order, as
// decimal numbers (nullopt for a named entry); read as the tool reads lines.
struct script_ids {
    std::vector<std::optional<std::uint64_t>> resources, strings;
};

std::optional<std::uint64_t> decimal(const std::string& word) {
    if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(word);
}

script_ids ids_of(std::string_view text) {
    script_ids ids;
    bool in_strings = false;
    for (std::string line : hvx::fuzz::split(text, '\n')) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#')
            continue;
        if (first == "type")
            in_strings = false;
        else if (first == "strings")
            in_strings = true;
        else if (first != "language")
            (in_strings ? ids.strings : ids.resources).push_back(first[0] == '@' ? std::nullopt : decimal(first));
    }
    return ids;
}

// The id field of each generated entry line: "    {"T", 12u, ..." and
// "    {9, 3108, "...".
script_ids ids_in_output(const fs::path& file) {
    script_ids ids;
    std::ifstream in(file);
    std::string line;
    bool strings = false;
    while (std::getline(in, line)) {
        if (line.rfind("const hvx::updater::StringEntry kStrings[]", 0) == 0)
            strings = true;
        if (line.rfind("    {", 0) != 0 || line.rfind("    {nullptr", 0) == 0 || line.rfind("    {0, 0, nullptr", 0) == 0)
            continue;
        const std::string_view before_id = strings ? ", " : "\", ";
        const std::size_t at = line.find(before_id);
        HVX_FUZZ_CHECK(at != std::string::npos);
        const std::size_t start = at + before_id.size(), end = line.find_first_not_of("0123456789", start);
        HVX_FUZZ_CHECK(end > start);
        ids.resources.push_back(std::stoull(line.substr(start, end - start)));
        if (strings)
            ids.strings.push_back(ids.resources.back()), ids.resources.pop_back();
    }
    return ids;
}

void check_ids(const std::vector<std::optional<std::uint64_t>>& script,
               const std::vector<std::optional<std::uint64_t>>& output) {
    if (script.size() != output.size())
        return;  // lines this reader takes differently; nothing to compare
    for (std::size_t i = 0; i < script.size(); ++i)
        if (script[i] && *script[i] <= 0xFFFFFFFFu)
            HVX_FUZZ_CHECK(output[i] == script[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static hvx::testing::temp_folder dir;
    static const bool data_file = [] {
        std::ofstream(dir.path() / "data.bin", std::ios::binary) << "xyz";
        return true;
    }();
    (void)data_file;
    const fs::path script = dir.path() / "script.rcs", output = dir.path() / "out.cpp";
    std::ofstream(script, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::error_code ec;
    fs::remove(output, ec);

    std::string args[] = {"kv_rcgen", output.string(), "f", script.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    const int status = kv_rcgen_main(4, argv);
    HVX_FUZZ_CHECK(status == 0 || status == 1);
    HVX_FUZZ_CHECK(fs::exists(output) == (status == 0));
    HVX_FUZZ_CHECK(!fs::exists(output.string() + ".tmp"));
    if (status == 0) {
        const script_ids expected = ids_of(hvx::fuzz::as_text(data, size)), got = ids_in_output(output);
        check_ids(expected.resources, got.resources);
        check_ids(expected.strings, got.strings);
    }
    return 0;
}
