/*
 * Gives raw sector access to simulated disks, by drive letter or by physical number. The provider
 * finds the plugged description, opens its device and wraps it in a disk that turns byte offsets
 * into SCSI reads and writes; partition tables are read and rewritten through sector 0 in the same
 * way. Each transfer first asks the device for its capacity, so no size is kept between calls.
 * Disks from one provider, replays aside, share a lock table that ties a lock to the disk object
 * that took it.
 */
#include "platform/virtual/virtual_raw_disk.h"

#include "platform/partition_table.h"
#include "platform/virtual/virtual_pass_through.h"
#include "platform/virtual/virtual_replay_raw_disk.h"
#include "simulator/device_description.h"
#include "simulator/sim_device.h"
#include "simulator/sim_folder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

// A reader with no card answers as the native disks do: with the C library's
// "no medium" code where it has one (glibc), else "no such device".
#ifdef ENOMEDIUM
constexpr int kNoMedium = ENOMEDIUM;
#else
constexpr int kNoMedium = ENODEV;
#endif

namespace hvx::platform {

namespace fs = std::filesystem;

// emplace leaves an existing entry alone, so the first holder wins. Locking again with the same
// holder succeeds but is not counted: one unlock() frees it.
bool VirtualLockTable::try_lock(const std::string& device, const void* holder) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = holders_.emplace(device, holder);
    return inserted || it->second == holder;
}

// Does nothing for anyone but the holder, so a second handle on the same device can be closed
// without freeing the first one's lock.
void VirtualLockTable::unlock(const std::string& device, const void* holder) {
    std::lock_guard lock(mutex_);
    if (auto it = holders_.find(device); it != holders_.end() && it->second == holder)
        holders_.erase(it);
}

bool VirtualLockTable::locked(const std::string& device) const {
    std::lock_guard lock(mutex_);
    return holders_.count(device) != 0;
}

namespace {

// Takes 1 to 4 hexadecimal digits, with or without 0x: "0x1a2b" gives 0x1A2B. Checking length and
// digits first means that stoul cannot throw and the cast loses nothing. A bare "0x" keeps its x
// and is rejected.
std::optional<std::uint16_t> hex_id(const std::string& text) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.erase(0, 2);
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return static_cast<std::uint16_t>(std::stoul(digits, nullptr, 16));
}

// Commands carry at most this many bytes, whatever the sector size.
constexpr std::size_t kMaxTransferBytes = 1 << 20;

class VirtualRawDisk : public RawDisk {
public:
    VirtualRawDisk(std::unique_ptr<sim::SimDevice> device, std::string name, bool volume_view,
                   std::optional<UsbIdentity> usb, std::shared_ptr<VirtualLockTable> locks)
        : device_(std::move(device)),
          name_(std::move(name)),
          volume_view_(volume_view),
          usb_(usb),
          locks_(std::move(locks)) {}

    ~VirtualRawDisk() override {
        // A lock ends with its disk object; otherwise the shared table would go on naming a holder
        // that is gone.
        if (locks_)
            locks_->unlock(name_, this);
    }

    std::string name() const override { return name_; }

    ScsiResult pass_through(ScsiCommand& command) override {
        return execute_on_sim_device(*device_, command);
    }

    int read(std::uint64_t offset, std::span<std::uint8_t> data) override {
        return transfer(offset, data.size(), data.data(), nullptr, true);
    }

    int write(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        return transfer(offset, data.size(), nullptr, data.data(), true);
    }

    // The key is the device name, so a volume view and a whole-disk view of one device exclude
    // each other; EBUSY means another disk object holds it.
    int lock() override {
        if (!locks_->try_lock(name_, this))
            return EBUSY;
        return 0;
    }

    int unlock() override {
        locks_->unlock(name_, this);
        return 0;
    }

    int dismount() override {
        dismounted_ = true;
        return 0;
    }

    int geometry(DiskGeometry& out) override {
        std::uint64_t sectors = 0;
        std::uint32_t sector_bytes = 0;
        if (int err = capacity(sectors, sector_bytes); err != 0)
            return err;
        out = {};
        out.media_type = 11;  // removable media
        out.tracks_per_cylinder = 255;
        out.sectors_per_track = 63;
        out.bytes_per_sector = sector_bytes;
        out.cylinders = std::int64_t(sectors / (255 * 63));
        return 0;
    }

    int get_layout(PartitionLayout& out) override {
        std::uint64_t sectors = 0;
        std::uint32_t sector_bytes = 0;
        if (int err = capacity(sectors, sector_bytes); err != 0)
            return err;
        // At least kMbrBytes long, so the parser gets a full-sized buffer even when a sector is
        // smaller; the rest stays zero. The read below is not relative to the view: a volume's own
        // first sector is not the one wanted.
        std::vector<std::uint8_t> sector(std::max<std::size_t>(sector_bytes, kMbrBytes));
        if (int err = transfer(0, sector_bytes, sector.data(), nullptr, false); err != 0)
            return err;
        out = parse_partition_table(sector, sector_bytes);
        return 0;
    }

    int set_layout(const PartitionLayout& layout) override {
        DiskGeometry g;
        if (int err = geometry(g); err != 0)
            return err;
        std::vector<std::uint8_t> sector(std::max<std::size_t>(g.bytes_per_sector, kMbrBytes));
        // The old sector is read first because the table is put into it in memory: bytes that
        // write_partition_table() leaves alone go back unchanged. If a step before the final
        // transfer fails, nothing is written.
        if (int err = transfer(0, g.bytes_per_sector, sector.data(), nullptr, false); err != 0)
            return err;
        if (int err = write_partition_table(sector, layout, g); err != 0)
            return err;
        return transfer(0, g.bytes_per_sector, nullptr, sector.data(), false);
    }

    std::optional<UsbIdentity> usb_identity() override { return usb_; }

private:
    sim::ScsiReply run(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& out,
                       std::size_t in_room) {
        return device_->execute(cdb, out, in_room);
    }

    int capacity(std::uint64_t& sectors, std::uint32_t& sector_bytes) {
        if (!device_->present())
            return ENODEV;
        std::vector<std::uint8_t> cdb(10, 0);
        // READ CAPACITY(10), whose 8-byte reply holds the last sector's address and the sector
        // size, both big-endian.
        cdb[0] = 0x25;
        sim::ScsiReply reply = run(cdb, {}, 8);
        if (reply.status != 0)
            return reply.sense.size() > 2 && (reply.sense[2] & 0x0F) == 0x02 ? kNoMedium : EIO;
        if (reply.data.size() < 8)
            return EIO;
        auto be32 = [&](std::size_t at) {
            return std::uint32_t(reply.data[at]) << 24 | std::uint32_t(reply.data[at + 1]) << 16 |
                   std::uint32_t(reply.data[at + 2]) << 8 | reply.data[at + 3];
        };
        // The reply names the last sector, so 999 means 1000 sectors; widening first keeps
        // 0xFFFFFFFF from wrapping to 0.
        sectors = std::uint64_t(be32(0)) + 1;
        sector_bytes = be32(4);
        // A sector size of zero is refused because transfer() divides by it.
        return sector_bytes ? 0 : EIO;
    }

    // Moves `size` bytes at byte `offset` of the view (or of the whole disk
    // when `in_view` is false) into `in` or out of `out`.
    int transfer(std::uint64_t offset, std::size_t size, std::uint8_t* in, const std::uint8_t* out, bool in_view) {
        std::uint64_t sectors = 0;
        std::uint32_t sector_bytes = 0;
        if (int err = capacity(sectors, sector_bytes); err != 0)
            return err;
        // Only whole sectors move: with 512-byte sectors offset 1024 is accepted and 1000 gives
        // EINVAL.
        if (offset % sector_bytes != 0 || size % sector_bytes != 0)
            return EINVAL;
        std::uint64_t first = 0, length = sectors;
        // A volume view whose device reports no extent covers the whole disk, with offsets counted
        // from sector 0.
        if (in_view && volume_view_)
            if (auto extent = device_->volume_extent()) {
                first = extent->first_sector;
                length = extent->sectors;
            }
        std::uint64_t lba = offset / sector_bytes;
        std::uint64_t count = size / sector_bytes;
        // Written as a subtraction so that no sum can wrap: length - lba is computed only once lba
        // <= length is known. In a view of 100 sectors, lba 98 with count 3 fails, as 3 > 2.
        if (lba > length || count > length - lba)
            return ENXIO;  // past the end of the view
        // From here on lba counts from the start of the disk: sector 10 of a volume that begins at
        // 2048 is 2058.
        lba += first;
        if (count && lba + count - 1 > 0xFFFFFFFFu)
            return EOVERFLOW;  // beyond what READ(10) and WRITE(10) address

        // 2048 sectors of 512 bytes, or 256 of 4096. The lower bound keeps the loop moving for
        // sectors above 1 MiB; the upper one fits the 16-bit count in the command.
        std::uint64_t per_command = std::clamp<std::uint64_t>(kMaxTransferBytes / sector_bytes, 1, 0xFFFF);
        std::uint64_t done = 0;
        while (done < count) {
            std::uint64_t n = std::min(per_command, count - done);
            std::uint64_t block = lba + done;
            std::vector<std::uint8_t> cdb(10, 0);
            cdb[0] = in ? 0x28 : 0x2A;
            for (int i = 0; i < 4; ++i)
                cdb[2 + i] = std::uint8_t(block >> (24 - 8 * i));
            cdb[7] = std::uint8_t(n >> 8);
            cdb[8] = std::uint8_t(n);
            std::size_t bytes = std::size_t(n) * sector_bytes;
            std::size_t at = std::size_t(done) * sector_bytes;
            // Checked before each command, as the device can leave between two of them. After a
            // failure midway the sectors of earlier commands have already been moved, and the
            // caller is not told how many.
            if (!device_->present())
                return ENODEV;
            sim::ScsiReply reply = in ? run(cdb, {}, bytes) : run(cdb, std::vector<std::uint8_t>(out + at, out + at + bytes), 0);
            if (reply.status != 0)
                return EIO;
            if (in) {
                if (reply.data.size() < bytes)
                    return EIO;
                std::copy_n(reply.data.begin(), bytes, in + at);
            }
            done += n;
        }
        return 0;
    }

    std::unique_ptr<sim::SimDevice> device_;
    std::string name_;
    bool volume_view_;
    std::optional<UsbIdentity> usb_;
    std::shared_ptr<VirtualLockTable> locks_;
    bool dismounted_ = false;
};

}  // namespace

// Both ids or none: one missing or malformed id gives nullopt.
std::optional<UsbIdentity> usb_identity_of(const sim::DeviceDescription& description) {
    auto vid = description.extra.find("usb_vid");
    auto pid = description.extra.find("usb_pid");
    if (vid == description.extra.end() || pid == description.extra.end())
        return std::nullopt;
    auto v = hex_id(vid->second);
    auto p = hex_id(pid->second);
    if (!v || !p)
        return std::nullopt;
    return UsbIdentity{*v, *p};
}

std::unique_ptr<RawDisk> make_virtual_raw_disk(std::unique_ptr<sim::SimDevice> device, std::string name,
                                               bool volume_view, std::optional<UsbIdentity> usb,
                                               std::shared_ptr<VirtualLockTable> locks) {
    // lock() and unlock() need a table; a disk given none gets a private one, so its locks exclude
    // no other disk.
    if (!locks)
        locks = std::make_shared<VirtualLockTable>();
    return std::make_unique<VirtualRawDisk>(std::move(device), std::move(name), volume_view, usb, std::move(locks));
}

VirtualRawDiskProvider::VirtualRawDiskProvider(fs::path folder)
    : folder_(std::move(folder)), locks_(std::make_shared<VirtualLockTable>()) {}

VirtualRawDiskProvider::~VirtualRawDiskProvider() = default;

// The first plugged description that matches decides: if its device cannot be opened, the search
// ends with ENODEV and tries no further, while ENOENT means that nothing matched. Replay devices
// get their own kind of disk, which is not handed the lock table.
std::unique_ptr<RawDisk> VirtualRawDiskProvider::open_plugged(const std::function<bool(const sim::DeviceDescription&)>& is_it,
                                                               bool volume_view, const std::string& view, int& os_error) {
    sim::SimFolder folder(folder_);
    for (const auto& d : folder.plugged()) {
        if (!is_it(d))
            continue;
        auto device = folder.open_device(d);
        if (!device) {
            os_error = ENODEV;
            return nullptr;
        }
        os_error = 0;
        if (d.kind == "replay")
            return make_virtual_replay_raw_disk(std::move(device), d.name, view, usb_identity_of(d));
        return make_virtual_raw_disk(std::move(device), d.name, volume_view, usb_identity_of(d), locks_);
    }
    os_error = ENOENT;
    return nullptr;
}

std::unique_ptr<RawDisk> VirtualRawDiskProvider::open_volume(char letter, int& os_error) {
    return open_plugged([&](const sim::DeviceDescription& d) { return d.letter == letter; }, true,
                        std::string("raw-volume ") + letter, os_error);
}

std::unique_ptr<RawDisk> VirtualRawDiskProvider::open_disk_of_volume(char letter, int& os_error) {
    return open_plugged([&](const sim::DeviceDescription& d) { return d.letter == letter; }, false,
                        std::string("disk-of ") + letter, os_error);
}

// The caller must hold mutex_. Disks still plugged keep their numbers, those gone lose them, and
// newcomers take the lowest free ones: with a=0 and b=1, unplugging a and plugging in c gives c=0
// while b stays 1.
void VirtualRawDiskProvider::refresh_numbers() {
    sim::SimFolder folder(folder_);
    auto plugged = folder.plugged();
    std::set<std::string> present;
    for (const auto& d : plugged)
        present.insert(d.name);
    for (auto it = numbers_.begin(); it != numbers_.end();)
        it = present.count(it->second) ? std::next(it) : numbers_.erase(it);

    struct Newcomer {
        fs::file_time_type plugged_at;
        std::string name;
    };
    std::vector<Newcomer> newcomers;
    for (const auto& d : plugged) {
        bool known = std::any_of(numbers_.begin(), numbers_.end(), [&](const auto& n) { return n.second == d.name; });
        if (known)
            continue;
        std::error_code ec;
        // With an error code passed, a failed query gives the smallest possible time instead of
        // throwing, so such a device sorts first.
        newcomers.push_back({fs::last_write_time(folder.plugged_file(d.name), ec), d.name});
    }
    std::sort(newcomers.begin(), newcomers.end(), [](const Newcomer& a, const Newcomer& b) {
        // The name settles equal times, so the numbering does not depend on the order of listing.
        return a.plugged_at != b.plugged_at ? a.plugged_at < b.plugged_at : a.name < b.name;
    });
    int next = 0;
    for (const auto& n : newcomers) {
        while (numbers_.count(next))
            ++next;
        numbers_[next] = n.name;
    }
}

std::unique_ptr<RawDisk> VirtualRawDiskProvider::open_physical(int number, int& os_error) {
    std::string name;
    {
        std::lock_guard lock(mutex_);
        refresh_numbers();
        auto it = numbers_.find(number);
        if (it == numbers_.end()) {
            os_error = ENOENT;
            return nullptr;
        }
        // Copied so that the opening below can run without the mutex; a disk unplugged in between
        // ends as ENOENT.
        name = it->second;
    }
    return open_plugged([&](const sim::DeviceDescription& d) { return d.name == name; }, false,
                        "physical " + std::to_string(number), os_error);
}

std::unique_ptr<RawDiskProvider> make_virtual_raw_disks(const std::string& folder) {
    return std::make_unique<VirtualRawDiskProvider>(folder);
}

}  // namespace hvx::platform
