#pragma once
// Raw disks of a device replaying a recording: sector I/O, locks, geometry
// and layouts go to the replay as the requests they are (not as READ(10) and
// WRITE(10)), so that they meet the recorded requests of their kind.

#include "platform/raw_disk.h"

#include <memory>
#include <optional>
#include <string>

namespace hvx::sim {
class SimDevice;
}

namespace hvx::platform {

// `device` is a replay device; `view` names the view as the recording does
// ("raw-volume E", "disk-of E", "physical 0").
std::unique_ptr<RawDisk> make_virtual_replay_raw_disk(std::unique_ptr<sim::SimDevice> device, std::string name,
                                                      std::string view, std::optional<UsbIdentity> usb);

}  // namespace hvx::platform
