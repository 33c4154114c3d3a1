#include "platform/device_lock.h"

namespace hvx::platform {

// Locks of virtual devices live beside them, so that tests on separate
// folders never see each other and a test can take a device's lock itself.
std::string virtual_device_lock_folder(const std::string& sim_folder) { return sim_folder; }

}  // namespace hvx::platform
