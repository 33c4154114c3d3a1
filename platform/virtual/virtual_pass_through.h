#pragma once
// One pass-through command carried to a simulated device, as the host's
// transport would: the data phase in or out, status, sense and residual back.

#include "platform/scsi_command.h"

namespace hvx::sim {
class SimDevice;
}

namespace hvx::platform {

// A device pulled out while it is held stops answering (NoDevice).
ScsiResult execute_on_sim_device(sim::SimDevice& device, ScsiCommand& command);

}  // namespace hvx::platform
