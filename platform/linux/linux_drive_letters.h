#pragma once
// Drive letters for Linux block devices, handed out the way a Windows PC does:
// from D upwards, the lowest free letter to each newcomer, kept for as long as
// the device stays. Devices present at the first update get letters in name
// order, so the same set of disks always starts with the same letters.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hvx::platform {

class DriveLetterMap {
public:
    static constexpr char kFirst = 'D';
    static constexpr char kLast = 'Z';

    // Brings the map in line with the devices present now: letters of devices
    // that are gone are freed, then devices without a letter get the lowest
    // free ones in name order. Devices beyond Z wait until a letter frees up.
    void update(std::vector<std::string> present);

    std::optional<std::string> device_at(char letter) const;
    std::optional<char> letter_of(const std::string& device) const;
    // Assigned letters in order.
    std::vector<char> letters() const;

private:
    std::map<char, std::string> devices_;
};

}  // namespace hvx::platform
