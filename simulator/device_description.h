#pragma once
// The small text file that describes one virtual device: "key=value" lines,
// '#' comments. A device is plugged while its description sits in the bus
// folder as "<name>.dev".

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace hvx::sim {

struct DeviceDescription {
    std::string name;            // from the file name, not stored in the file
    std::string kind = "recorder";  // recorder | disk | player | replay (answers from a recording)
    char letter = 'E';
    std::string drive_type = "removable";  // removable | fixed | cdrom
    std::string vendor = "HVX";
    std::string product = "DVR";
    std::string revision = "0100";
    std::string vendor_padding = "zero";  // zero | space: how short INQUIRY text fields are padded
    // Other keys: a player's "mode" (hostlink | updater) and its USB identity
    // "usb_vid" / "usb_pid" (hexadecimal); keys this version does not know are kept.
    std::map<std::string, std::string> extra;

    std::string to_text() const;
};

struct ParseError {
    int line = 0;
    std::string message;
};

// Fills `out` or reports the first bad line.
std::optional<ParseError> parse_description(const std::string& text, DeviceDescription& out);
std::optional<DeviceDescription> load_description(const std::filesystem::path& file, std::string* error = nullptr);

bool is_valid_device_name(const std::string& name);

}  // namespace hvx::sim
