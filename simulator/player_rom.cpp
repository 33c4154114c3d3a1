/*
 * Plays the boot ROM's side of a firmware download: the host's writes are gathered into one image,
 * checked, recorded in the player's folder and, if valid, started by switching the player to
 * updater mode. write is the entry point for both transports; HID reports go on to take_hid, while
 * recovery writes are a plain byte stream. Both end in finish, and a download cut off before that
 * is recorded by the destructor. Each write first checks that the description on disk is still the
 * one the object was opened with.
 */
#include "simulator/player_rom.h"

#include "simulator/atomic_file.h"
#include "simulator/player_modes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace hvx::sim {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kHeaderBytes = 96;

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Adds up the bytes after the header, modulo 2^32. The header is left out because it holds the sum
// itself.
std::uint32_t body_sum(std::span<const std::uint8_t> image) {
    std::uint32_t sum = 0;
    for (std::size_t i = kHeaderBytes; i < image.size(); ++i)
        sum += image[i];
    return sum;
}

std::string extra(const DeviceDescription& d, const char* key) {
    auto it = d.extra.find(key);
    return it == d.extra.end() ? std::string{} : it->second;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string check_updater_image(std::span<const std::uint8_t> image) {
    // Must come first, as the later checks read header fields at fixed offsets.
    if (image.size() < kHeaderBytes)
        return "shorter than its header";
    if (std::memcmp(image.data() + 0x14, "QRNX", 4) != 0)
        return "no QRNX signature";
    if (le32(image, 0) != image.size())
        return "length field " + std::to_string(le32(image, 0)) + ", image " + std::to_string(image.size());
    if (le32(image, 4) != body_sum(image))
        return "checksum mismatch";
    return {};
}

std::vector<std::uint8_t> make_updater_image(std::size_t size, std::uint16_t major, std::uint16_t minor,
                                             std::uint16_t revision) {
    std::vector<std::uint8_t> image(std::max(size, kHeaderBytes), 0);
    // The i / 512 term makes neighbouring sectors differ, so misplaced data shows up. The first
    // body byte, i = 96, is 2976 % 251 = 215.
    for (std::size_t i = kHeaderBytes; i < image.size(); ++i)
        image[i] = std::uint8_t((i * 31 + i / 512) % 251);
    std::memcpy(image.data() + 0x14, "QRNX", 4);
    const std::uint16_t v[3] = {major, minor, revision};
    for (int k = 0; k < 6; ++k) {  // product then component, big-endian words in 4-byte slots
        // k % 3 writes the same three words twice: major 0x0123 puts 01 23 at 0x18 and again at
        // 0x24. The other two bytes of each slot stay zero.
        image[0x18 + 4 * k] = std::uint8_t(v[k % 3] >> 8);
        image[0x18 + 4 * k + 1] = std::uint8_t(v[k % 3]);
    }
    auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            image[at + i] = std::uint8_t(value >> (8 * i));
    };
    put(0, std::uint32_t(image.size()));
    // The body has to be complete before this sum; the header fields may be set in any order since
    // body_sum skips them.
    put(4, body_sum(image));
    return image;
}

// The length includes the report ID byte, so the default 65 carries 64 bytes of data. Text that is
// not a number parses as 0 and, like other values outside 2 to 4097, gives 65.
std::size_t hid_report_length(const DeviceDescription& d) {
    std::string text = extra(d, "hid_report_length");
    long v = text.empty() ? 65 : std::strtol(text.c_str(), nullptr, 10);
    return v >= 2 && v <= 4097 ? std::size_t(v) : 65;
}

std::vector<std::uint8_t> hid_report_descriptor(const DeviceDescription& d) {
    const std::size_t n = hid_report_length(d) - 1;
    // The count is split for the descriptor's two-byte Report Count item: 64 becomes 40 00, and
    // the largest, 4096, becomes 00 10.
    const std::uint8_t lo = std::uint8_t(n), hi = std::uint8_t(n >> 8);
    return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,                           // vendor page, collection
            0x85, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x96, lo, hi, 0x09, 0x01, 0x91, 0x02,  // report 1
            0x85, 0x02, 0x96, lo, hi, 0x09, 0x01, 0x91, 0x02,                   // report 2
            0x85, 0x03, 0x95, 0x0D, 0x09, 0x01, 0x81, 0x02,                     // a status input report
            0xC0};
}

std::string hid_interface_name(const DeviceDescription& d) {
    if (std::string name = extra(d, "hid_name"); !name.empty())
        return name;
    return "hid#vid_" + lower(extra(d, "usb_vid")) + "&pid_" + lower(extra(d, "usb_pid")) + "#" + d.name;
}

// opened_text_ and hid_ are built from d_ because d has been moved from by then, so d_ must be
// declared before them in the class. opened_text_ is the snapshot still_here compares with.
PlayerRom::PlayerRom(fs::path root, DeviceDescription d)
    : root_(std::move(root)), d_(std::move(d)), opened_text_(d_.to_text()), hid_(player_mode(d_) == PlayerMode::Hid) {}

PlayerRom::~PlayerRom() {
    // Records a download only if bytes arrived, it never finished and the same player is still
    // there. An expected_ of 0 means the length was never learnt and prints as "?".
    if (!done_ && !image_.empty() && still_here())
        record("short: " + std::to_string(image_.size()) + " of " +
               (expected_ ? std::to_string(expected_) : std::string("?")) + " bytes");
}

bool PlayerRom::still_here() const {
    std::string error;
    auto now = load_description(root_ / (d_.name + ".dev"), &error);
    if (!now)
        return false;
    // Evens out the name so that only real differences count. Any rewritten key, such as a new
    // absent_until after a mode change, makes the texts differ and ends this session.
    now->name = d_.name;
    return now->to_text() == opened_text_ && on_bus_now(*now);
}

void PlayerRom::record(const std::string& result) {
    const fs::path folder = root_ / (d_.name + ".d");
    std::ostringstream text;
    text << "via=" << (hid_ ? "hid" : "recovery") << "\n"
         << "bytes=" << image_.size() << "\n"
         << "expected=" << expected_ << "\n"
         << "result=" << result << "\n";
    write_atomically(folder / kDownloadReportFile, text.str());
    std::ofstream(folder / kDownloadBytesFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(image_.data()), std::streamsize(image_.size()));
}

void PlayerRom::finish() {
    // Set before anything else, so later writes answer Gone and the destructor does not replace
    // the result with "short". A corrupt image leaves the player in its ROM mode.
    done_ = true;
    std::string bad = check_updater_image(image_);
    if (!bad.empty()) {
        record("corrupt: " + bad);
        return;
    }
    record("started");
    change_player_mode(root_, d_, PlayerMode::Updater, ModeChange::ImageStarted);
}

PlayerRom::Take PlayerRom::take_hid(std::span<const std::uint8_t> b) {
    if (b.size() != hid_report_length(d_))
        return Take::Refused;
    if (!announced_) {
        // The announcement carries the image length twice, little-endian at 9 and big-endian at
        // 17, and both must agree and be non-zero. A refused one leaves announced_ false, so
        // another may follow.
        const std::uint32_t n = le32(b, 9);
        if (b[0] != 1 || std::memcmp(b.data() + 1, "BLTC", 4) != 0 || le32(b, 5) != 1 || b[16] != 2 ||
            be32(b, 17) != n || n == 0)
            return Take::Refused;
        announced_ = true;
        expected_ = n;
        return Take::Ok;
    }
    if (b[0] != 2)
        return Take::Refused;
    // Cuts the padding off the last report: with 100 bytes expected and 65-byte reports, the first
    // gives 64 and the second 36, which completes the image.
    const std::size_t take = std::min(b.size() - 1, expected_ - image_.size());
    image_.insert(image_.end(), b.begin() + 1, b.begin() + 1 + std::ptrdiff_t(take));
    if (image_.size() == expected_)
        finish();
    return Take::Ok;
}

PlayerRom::Take PlayerRom::write(std::span<const std::uint8_t> bytes) {
    if (done_ || !still_here())
        return Take::Gone;
    // Counts from 0: a value of 2 accepts writes 0 and 1, then stalls. The counter does not move
    // on a stall, so later writes stall too.
    if (std::string k = extra(d_, "write_timeout_at"); !k.empty() && writes_ >= std::strtoll(k.c_str(), nullptr, 10))
        return Take::Stalled;
    ++writes_;
    if (hid_)
        return take_hid(bytes);
    image_.insert(image_.end(), bytes.begin(), bytes.end());
    // The stream has no announcement, so the length comes from the image's own first field once 8
    // bytes are in, however they were split across writes.
    if (!expected_ && image_.size() >= 8) {
        expected_ = le32(image_, 0);
        // A length below the header size can never be valid, so the download ends here.
        // check_updater_image then fails, either on the size or at the latest on the length field,
        // and the result is recorded as corrupt.
        if (expected_ < kHeaderBytes) {
            expected_ = image_.size();
            finish();
            return Take::Ok;
        }
    }
    if (expected_ && image_.size() >= expected_) {
        // Drops bytes the host sent beyond the announced length, so the check sees exactly the
        // image.
        image_.resize(expected_);
        finish();
    }
    return Take::Ok;
}

}  // namespace hvx::sim
