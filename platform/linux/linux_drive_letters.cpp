/*
 * Keeps a map from letter to device name that update() reconciles with the devices present, while
 * the lookups only read it.
 */
#include "platform/linux/linux_drive_letters.h"

#include <algorithm>

namespace hvx::platform {

void DriveLetterMap::update(std::vector<std::string> present) {
    std::sort(present.begin(), present.end());
    present.erase(std::unique(present.begin(), present.end()), present.end());
    // Devices still present keep their letter; binary_search relies on the sort above.
    std::erase_if(devices_, [&](const auto& entry) {
        return !std::binary_search(present.begin(), present.end(), entry.second);
    });
    // `next` only climbs, as each letter below it is taken by then: with D and F held, the first
    // newcomer gets E and the second G.
    char next = kFirst;
    for (const std::string& name : present) {
        if (letter_of(name))
            continue;
        while (next <= kLast && devices_.count(next))
            ++next;
        if (next > kLast)
            break;
        devices_[next] = name;
    }
}

std::optional<std::string> DriveLetterMap::device_at(char letter) const {
    auto it = devices_.find(letter);
    if (it == devices_.end())
        return std::nullopt;
    return it->second;
}

std::optional<char> DriveLetterMap::letter_of(const std::string& device) const {
    for (const auto& [letter, name] : devices_)
        if (name == device)
            return letter;
    return std::nullopt;
}

std::vector<char> DriveLetterMap::letters() const {
    std::vector<char> result;
    for (const auto& entry : devices_)
        result.push_back(entry.first);
    return result;
}

}  // namespace hvx::platform
