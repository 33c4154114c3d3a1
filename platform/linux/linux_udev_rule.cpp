/*
 * Tries the four udev rule folders in turn for the kit's rule file and stops at the first hit, so
 * a copy in /etc is the one named.
 */
#include "platform/linux/linux_udev_rule.h"

#include "platform/boot_devices.h"

#include <unistd.h>

namespace hvx::platform::linux_udev {

bool find_player_rule(std::string& where) {
    for (const char* folder :
         {"/etc/udev/rules.d/", "/usr/local/lib/udev/rules.d/", "/usr/lib/udev/rules.d/", "/lib/udev/rules.d/"}) {
        std::string file = std::string(folder) + kPlayerUdevRule;
        if (::access(file.c_str(), F_OK) == 0) {
            where = file;
            return true;
        }
    }
    where = std::string("/etc/udev/rules.d/") + kPlayerUdevRule;
    return false;
}

}  // namespace hvx::platform::linux_udev
