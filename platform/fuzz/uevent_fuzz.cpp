// Kernel uevent messages as the netlink socket delivers them. An accepted
// event, sent again in the kernel's form, parses to the same event; only
// block disks and partitions outside /devices/virtual/ count as changes.

#include "platform/linux/linux_uevent.h"
#include "test_support/fuzz_check.h"

using namespace hvx::platform;
using namespace hvx::platform::linux_uevent;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = hvx::fuzz::as_text(data, size);
    const auto event = parse({text.data(), text.size()});
    if (!event)
        return 0;
    HVX_FUZZ_CHECK(!event->subsystem.empty());

    std::string message = "x@" + event->devpath;
    message += '\0';
    for (const auto& [key, value] : {std::pair{"ACTION", &event->action}, {"DEVPATH", &event->devpath},
                                     {"SUBSYSTEM", &event->subsystem}, {"DEVNAME", &event->devname},
                                     {"DEVTYPE", &event->devtype}}) {
        message += std::string(key) + "=" + *value;
        message += '\0';
    }
    const auto again = parse({message.data(), message.size()});
    HVX_FUZZ_CHECK(again.has_value());
    HVX_FUZZ_CHECK(again->action == event->action && again->devpath == event->devpath &&
                   again->subsystem == event->subsystem && again->devname == event->devname &&
                   again->devtype == event->devtype);

    if (auto change = block_device_change(*event)) {
        HVX_FUZZ_CHECK(event->subsystem == "block");
        HVX_FUZZ_CHECK(event->devpath.rfind("/devices/virtual/", 0) != 0);
        HVX_FUZZ_CHECK(*change == (event->action == "add" ? DeviceChange::Arrival : DeviceChange::RemoveComplete));
    }
    return 0;
}
