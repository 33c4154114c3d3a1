/*
 * Turns one raw kernel message into a Uevent, and a Uevent into the arrival or removal the drive
 * view acts on. parse takes the action and path from the header, then walks the fields, which
 * overwrite them. Neither function keeps state between messages.
 */
#include "platform/linux/linux_uevent.h"

#include <string_view>

namespace hvx::platform::linux_uevent {

std::optional<Uevent> parse(std::span<const char> message) {
    std::string_view text(message.data(), message.size());
    // With no NUL the whole message is the header and the field loop is skipped; the message is
    // then rejected for lack of ACTION.
    std::size_t end = text.find('\0');
    std::string_view header = text.substr(0, end);
    std::size_t at = header.find('@');
    if (at == std::string_view::npos || at == 0)
        return std::nullopt;
    Uevent event;
    event.action = header.substr(0, at);
    event.devpath = header.substr(at + 1);
    bool has_action = false;
    while (end != std::string_view::npos) {
        text.remove_prefix(end + 1);
        end = text.find('\0');
        std::string_view field = text.substr(0, end);
        std::size_t eq = field.find('=');
        // The empty piece after a closing NUL also lands here; end is npos by then, so the loop
        // finishes.
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = field.substr(0, eq), value = field.substr(eq + 1);
        if (key == "ACTION") {
            event.action = value;
            has_action = true;
        } else if (key == "DEVPATH") {
            event.devpath = value;
        } else if (key == "SUBSYSTEM") {
            event.subsystem = value;
        } else if (key == "DEVNAME") {
            event.devname = value;
        } else if (key == "DEVTYPE") {
            event.devtype = value;
        }
    }
    if (!has_action || event.subsystem.empty())
        return std::nullopt;
    return event;
}

std::optional<DeviceChange> block_device_change(const Uevent& event) {
    if (event.subsystem != "block" || event.devpath.rfind("/devices/virtual/", 0) == 0)
        return std::nullopt;
    if (event.action == "add")
        return DeviceChange::Arrival;
    if (event.action == "remove")
        return DeviceChange::RemoveComplete;
    return std::nullopt;
}

}  // namespace hvx::platform::linux_uevent
