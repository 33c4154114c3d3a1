#include "setup_tool/link/recordings_rename.h"

#include <cctype>
#include <string>
#include <vector>

namespace hvx::setup {
namespace fs = std::filesystem;

namespace {

constexpr int kLastAcceptedYear = 2025;
constexpr int kMaxTries = 10;

// The card's file system matches names without regard to case.
bool matches_pattern(const std::string& name) {
    return name.size() >= 4 && std::toupper(static_cast<unsigned char>(name[0])) == 'H' &&
           std::toupper(static_cast<unsigned char>(name[1])) == 'V' &&
           std::toupper(static_cast<unsigned char>(name[2])) == 'X' && name[3] == '_';
}

}  // namespace

int year_field_of(const std::string& name) {
    if (name.size() <= 6)
        return 0;
    std::string field = name.substr(6, 4);
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    int value = 0;
    while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])))
        value = value * 10 + (field[i++] - '0');
    return negative ? -value : value;
}

int rename_future_recordings(const fs::path& folder, std::vector<recording_rename>* done) {
    // A failing card can fail in the middle of the listing; every step uses the
    // forms that report errors instead of throwing them at the window.
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        // No recordings folder yet is normal; one that is there but cannot be
        // read may hold recordings that stay in the way.
        return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ? 0 : 1;
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (matches_pattern(name) && year_field_of(name) > kLastAcceptedYear)
            names.push_back(name);
    }
    if (ec)
        return 1;  // a listing that broke off is not acted on

    int failures = 0;
    for (const auto& name : names) {
        bool renamed = false;
        std::string candidate = name;
        for (int attempt = 0; attempt < kMaxTries && !renamed; ++attempt) {
            candidate = "_" + candidate;
            fs::path target = folder / candidate;
            if (fs::is_regular_file(target, ec))
                continue;
            // Never overwrite: a folder of that name makes the rename fail.
            if (fs::exists(target, ec))
                break;
            fs::rename(folder / name, target, ec);
            renamed = !ec;
            if (renamed && done)
                done->push_back({name, candidate});
            break;
        }
        failures += !renamed;
    }
    return failures;
}

}  // namespace hvx::setup
