#pragma once
// The kit's udev rule, where udev reads rules from. Both the boot ROM's
// devices and the start-up check of device access ask for it.

#include <string>

namespace hvx::platform::linux_udev {

// Whether the rule is installed; `where` names the file found, or the file
// to install when there is none.
bool find_player_rule(std::string& where);

}  // namespace hvx::platform::linux_udev
