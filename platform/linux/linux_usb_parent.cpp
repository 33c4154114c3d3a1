/*
 * Finds a disk's USB ids by resolving its device link in sysfs and climbing parent by parent until
 * a folder holds both id files. The root and the start are made canonical first, because the climb
 * needs real parent folders and compares the two paths. Once such a folder is found the search
 * ends there, and an id that cannot be read or parsed gives no result.
 */
#include "platform/linux/linux_usb_parent.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace hvx::platform::linux_sysfs {

namespace fs = std::filesystem;

std::optional<std::uint16_t> parse_usb_id(const std::string& text) {
    std::string digits = text;
    while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.back())))
        digits.pop_back();
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.erase(0, 2);
    if (digits.empty() || digits.size() > 4)
        return std::nullopt;
    std::uint16_t value = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        // At most four digits get this far, so no bits are lost: "2a7b" builds up as 0x2, 0x2a,
        // 0x2a7, 0x2a7b.
        value = std::uint16_t(value << 4 | digit);
    }
    return value;
}

namespace {

std::optional<std::uint16_t> read_id(const fs::path& file) {
    std::ifstream in(file);
    if (!in)
        return std::nullopt;
    std::string text;
    std::getline(in, text);
    return parse_usb_id(text);
}

}  // namespace

std::optional<UsbIdentity> usb_identity_of(const fs::path& sysfs_root, const std::string& disk) {
    std::error_code ec;
    fs::path root = fs::canonical(sysfs_root, ec);
    if (ec)
        return std::nullopt;
    fs::path device = fs::canonical(sysfs_root / "block" / disk / "device", ec);
    if (ec)
        return std::nullopt;
    // Walk up from the SCSI device; stop at the sysfs root.
    for (fs::path dir = device; dir != root && dir.has_relative_path(); dir = dir.parent_path()) {
        // The end of root is reached only when all its components lead dir. Comparing whole
        // components keeps "/sys" from matching "/sysother".
        auto [rest, _] = std::mismatch(root.begin(), root.end(), dir.begin(), dir.end());
        if (rest != root.end())
            break;  // left the sysfs tree
        if (fs::exists(dir / "idVendor", ec) && fs::exists(dir / "idProduct", ec)) {
            auto vendor = read_id(dir / "idVendor");
            auto product = read_id(dir / "idProduct");
            if (!vendor || !product)
                return std::nullopt;
            return UsbIdentity{*vendor, *product};
        }
    }
    return std::nullopt;
}

}  // namespace hvx::platform::linux_sysfs
