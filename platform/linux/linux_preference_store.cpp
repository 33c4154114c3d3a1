/*
 * Picks the folders for the two preference hives, from a root set in the environment or else from
 * a fixed and a per-user place.
 */
#include "platform/linux/linux_preference_store.h"

#include <cstdlib>

namespace hvx::platform {
namespace fs = std::filesystem;

std::unique_ptr<FilePreferenceStore> linux_preference_store_from_environment() {
    if (auto root = FilePreferenceStore::root_from_environment())
        return FilePreferenceStore::under_root(*root);
    fs::path config;
    // An empty variable counts as unset: with XDG_CONFIG_HOME empty and HOME=/home/a, config
    // becomes /home/a/.config.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = fs::path(home) / ".config";
    else
        config = "/tmp";
    return std::make_unique<FilePreferenceStore>("/var/lib/hvx-cam/registry/HKEY_LOCAL_MACHINE",
                                                 config / "hvx-cam" / "registry" / "HKEY_CURRENT_USER");
}

}  // namespace hvx::platform
