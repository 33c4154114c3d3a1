#pragma once
// Preferences on Linux: the folder store (platform/file_preference_store.h)
// in its system places.

#include "platform/file_preference_store.h"

#include <memory>

namespace hvx::platform {

// HVX_REGISTRY=<root> puts both hives under <root>; otherwise the machine
// hive lives in a system folder and the user hive in the user's config folder.
std::unique_ptr<FilePreferenceStore> linux_preference_store_from_environment();

}  // namespace hvx::platform
