#pragma once
// The registry stand-in on Linux: one folder per hive, one sub-folder per key,
// one file per value (a 4-byte little-endian type tag followed by the data).

#include "platform/preference_store.h"

#include <filesystem>

namespace hvx::platform {

class FilePreferenceStore : public PreferenceStore {
public:
    FilePreferenceStore(std::filesystem::path machine_root, std::filesystem::path user_root);
    // HVX_REGISTRY=<root> puts both hives under <root>; otherwise the machine
    // hive lives in a system folder and the user hive in the user's config folder.
    static std::unique_ptr<FilePreferenceStore> from_environment();

    std::unique_ptr<PreferenceKey> open(Hive hive, const std::string& path, KeyAccess access) override;
    bool create(Hive hive, const std::string& path) override;

    // The folder of a key, or empty when the path is malformed.
    std::filesystem::path key_folder(Hive hive, const std::string& path) const;

private:
    std::filesystem::path machine_root_;
    std::filesystem::path user_root_;
};

}  // namespace hvx::platform
