#pragma once
// The registry stand-in: one folder per hive, one sub-folder per key, one
// file per value (a 4-byte little-endian type tag followed by the data). The
// Linux backend keeps its preferences here; every backend uses it under
// HVX_REGISTRY=<root>, so tests and demos never touch the real store.

#include "platform/preference_store.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace hvx::platform {

class FilePreferenceStore : public PreferenceStore {
public:
    FilePreferenceStore(std::filesystem::path machine_root, std::filesystem::path user_root);
    // Both hives under `root`: <root>/HKEY_LOCAL_MACHINE and <root>/HKEY_CURRENT_USER.
    static std::unique_ptr<FilePreferenceStore> under_root(const std::filesystem::path& root);
    // HVX_REGISTRY, when it is set and not empty.
    static std::optional<std::filesystem::path> root_from_environment();

    std::unique_ptr<PreferenceKey> open(Hive hive, const std::string& path, KeyAccess access) override;
    bool create(Hive hive, const std::string& path) override;

    // The folder of a key, or empty when the path is malformed.
    std::filesystem::path key_folder(Hive hive, const std::string& path) const;

private:
    std::filesystem::path machine_root_;
    std::filesystem::path user_root_;
};

}  // namespace hvx::platform
