#pragma once
// Helpers for the updater's logic tests: resource modules built from the
// product's resources, with values replaced.

#include "updater/app/kv_resource_module.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

const hvx::updater::ResourceTable& hvx_updater_test_resources();

namespace hvx::updater::testing {

inline ResourceModule TestModule() { return ResourceModule(hvx_updater_test_resources()); }

inline std::vector<std::uint8_t> Utf16(const std::string& ascii, std::size_t width = 0) {
    std::vector<std::uint8_t> bytes;
    for (char c : ascii) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    bytes.push_back(0);
    bytes.push_back(0);
    if (width > bytes.size())
        bytes.resize(width, 0);
    return bytes;
}

inline std::vector<std::uint8_t> Le(std::uint32_t value, int width) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < width; ++i)
        bytes.push_back(i < 4 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0);
    return bytes;
}

inline void SetInfo(ResourceModule& module, std::uint32_t id, std::vector<std::uint8_t> bytes) {
    module.Add(kInfoResourceType, id, kLanguageInvariant, std::move(bytes));
}

// Replaces the drive table by `entries`.
inline void SetDriveTable(ResourceModule& module, const std::vector<std::string>& entries) {
    SetInfo(module, 300, Le(static_cast<std::uint32_t>(entries.size()), 2));
    for (std::size_t i = 0; i < entries.size(); ++i)
        SetInfo(module, 301 + static_cast<std::uint32_t>(i), Utf16(entries[i]));
}

// A scratch folder that is also the current directory while it lives.
class ScratchFolder {
public:
    ScratchFolder() {
        previous_ = std::filesystem::current_path();
        // A name nobody else has: create_directory fails on one that exists.
        std::random_device random;
        do
            path_ = std::filesystem::temp_directory_path() / ("kvupdater-test-" + std::to_string(random()));
        while (!std::filesystem::create_directory(path_));
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace hvx::updater::testing
