#pragma once
// The product's resources with a loaded configuration, for window tests.

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"

namespace hvx::updater::testing {

struct ProductResources {
    explicit ProductResources(std::uint16_t language = 0x0409) : resource(&config, language) { config.Load(&resource); }
    CKvConfigInfo config;
    CKvResource resource;
};

}  // namespace hvx::updater::testing
