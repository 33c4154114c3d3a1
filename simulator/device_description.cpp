/*
 * Turns a device description into text and back, and checks values on the way in. load_description
 * reads the file, parse_description lays its lines over a description that already holds defaults,
 * and to_text writes the result out again. Keys without a field of their own travel through the
 * extra map.
 */
#include "simulator/device_description.h"

#include "simulator/atomic_file.h"
#include "simulator/key_value_text.h"
#include "simulator/value_text.h"

#include <fstream>
#include <sstream>

namespace hvx::sim {

std::string DeviceDescription::to_text() const {
    std::ostringstream out;
    out << "# virtual device\n"
        << "kind=" << kind << "\n"
        << "letter=" << letter << "\n"
        << "drive_type=" << drive_type << "\n"
        << "vendor=" << vendor << "\n"
        << "product=" << product << "\n"
        << "revision=" << revision << "\n"
        << "vendor_padding=" << vendor_padding << "\n";
    // The map is sorted by key, so equal descriptions give equal text.
    for (const auto& [k, v] : extra)
        out << k << "=" << v << "\n";
    return out.str();
}

std::optional<ParseError> parse_description(const std::string& text, DeviceDescription& out) {
    std::vector<KeyValueLine> lines;
    if (auto bad = parse_key_value_lines(text, lines))
        return ParseError{bad->line, bad->message};
    // Keys that do not occur leave their field as it was, which lets a caller apply a single line
    // to a filled description. After an error the lines before the bad one have already been
    // applied.
    for (const auto& [number, key, value] : lines) {
        if (key == "kind") {
            if (value != "recorder" && value != "disk" && value != "player" && value != "replay")
                return ParseError{number, "kind must be recorder, disk, player or replay"};
            out.kind = value;
        } else if (key == "letter") {
            if (value.size() != 1 || value[0] < 'A' || value[0] > 'Z')
                return ParseError{number, "letter must be one of A to Z"};
            out.letter = value[0];
        } else if (key == "drive_type") {
            if (value != "removable" && value != "fixed" && value != "cdrom")
                return ParseError{number, "drive_type must be removable, fixed or cdrom"};
            out.drive_type = value;
        } else if (key == "vendor") {
            // The limits of 8, 16 and 4 characters are the widths of the vendor, product and
            // revision fields in a SCSI INQUIRY answer.
            if (value.size() > 8)
                return ParseError{number, "vendor is at most 8 characters"};
            out.vendor = value;
        } else if (key == "product") {
            if (value.size() > 16)
                return ParseError{number, "product is at most 16 characters"};
            out.product = value;
        } else if (key == "revision") {
            if (value.size() > 4)
                return ParseError{number, "revision is at most 4 characters"};
            out.revision = value;
        } else if (key == "vendor_padding") {
            if (value != "zero" && value != "space")
                return ParseError{number, "vendor_padding must be zero or space"};
            out.vendor_padding = value;
        } else if (key == "mode" && value != "hostlink" && value != "updater" && value != "mtp" &&
                   value != "recovery" && value != "hid") {
            return ParseError{number, "mode must be hostlink, updater, mtp, recovery or hid"};
        } else if ((key == "usb_vid" || key == "usb_pid") && !parse_hex_number(value, 0xFFFF)) {
            return ParseError{number, key + " must be a hexadecimal number up to FFFF"};
        } else {
            // A valid mode, usb_vid or usb_pid ends up here too, since the branches above catch
            // just the bad values.
            out.extra[key] = value;
        }
    }
    return std::nullopt;
}

std::optional<DeviceDescription> load_description(const std::filesystem::path& file, std::string* error) {
    auto text = read_text_file(file, error);
    if (!text)
        return std::nullopt;
    DeviceDescription d;
    // The stem drops the last extension: "p1.dev" gives the name "p1".
    d.name = file.stem().string();
    if (auto bad = parse_description(*text, d)) {
        if (error)
            *error = located_error(file, bad->line, bad->message);
        return std::nullopt;
    }
    return d;
}

bool is_valid_device_name(const std::string& name) {
    // Refusing a leading dot also rules out "." and "..".
    if (name.empty() || name.size() > 64 || name[0] == '.')
        return false;
    // Plain ASCII ranges do not depend on the locale. With no slash, backslash or colon allowed, a
    // name stays a single path component.
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.'))
            return false;
    return true;
}

}  // namespace hvx::sim
