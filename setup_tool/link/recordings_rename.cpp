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

int rename_future_recordings(const fs::path& folder) {
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (matches_pattern(name) && year_field_of(name) > kLastAcceptedYear)
            names.push_back(name);
    }
    if (ec)
        return 0;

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
            break;
        }
        failures += !renamed;
    }
    return failures;
}

}  // namespace hvx::setup
