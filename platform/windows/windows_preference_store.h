#pragma once
// The preference store on the system registry: keys are opened and created
// with the Reg*W calls, values keep the registry's own types and bytes.

#include "platform/preference_store.h"

namespace hvx::platform::windows {

class RegistryPreferenceStore : public PreferenceStore {
public:
    std::unique_ptr<PreferenceKey> open(Hive hive, const std::string& path, KeyAccess access) override;
    bool create(Hive hive, const std::string& path) override;
};

}  // namespace hvx::platform::windows
