/*
 * Carries one command to a simulated device and turns the reply into a host result: data is copied
 * out before the call or in after it, and a device that is absent or lost midway yields NoDevice.
 */
#include "platform/virtual/virtual_pass_through.h"

#include "simulator/sim_device.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace hvx::platform {

ScsiResult execute_on_sim_device(sim::SimDevice& device, ScsiCommand& command) {
    ScsiResult result;
    if (!device.present()) {
        result.transport = TransportResult::NoDevice;
        return result;
    }
    std::vector<std::uint8_t> out;
    std::size_t in_room = 0;
    if (command.direction == DataDirection::ToDevice)
        out.assign(command.data.begin(), command.data.end());
    else if (command.direction == DataDirection::FromDevice)
        in_room = command.data.size();
    sim::ScsiReply reply = device.execute(command.cdb, out, in_room);
    if (reply.lost) {
        // Gone from the bus in the middle of the command.
        result.transport = TransportResult::NoDevice;
        result.os_error = ENODEV;
        return result;
    }
    result.transport = TransportResult::Ok;
    result.status = reply.status;
    result.sense = reply.sense;
    if (command.direction == DataDirection::FromDevice) {
        std::size_t n = std::min(reply.data.size(), command.data.size());
        std::copy_n(reply.data.begin(), n, command.data.begin());
        // The reply is cut to the caller's buffer, and the residual is the part left unfilled: 36
        // bytes for a 96-byte buffer leave 60.
        result.residual = command.data.size() - n;
    }
    return result;
}

}  // namespace hvx::platform
