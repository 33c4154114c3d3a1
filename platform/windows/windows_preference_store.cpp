#include "platform/windows/windows_preference_store.h"

namespace hvx::platform::windows {

std::unique_ptr<PreferenceKey> RegistryPreferenceStore::open(Hive, const std::string&, KeyAccess) { return nullptr; }

bool RegistryPreferenceStore::create(Hive, const std::string&) { return false; }

}  // namespace hvx::platform::windows
