/*
 * Presents a replay device as a raw disk. Sector transfers, locks, dismounts, geometry and layouts
 * each become one named request that carries the view's name, and the replay's answer is turned
 * back into an error number plus any data. Pass-through commands skip that path and run on the
 * same device through execute_on_sim_device. A lost answer becomes ENODEV in each of these
 * requests, and output parameters are filled only when the result is 0.
 */
#include "platform/virtual/virtual_replay_raw_disk.h"

#include "platform/recording/partition_slot_text.h"
#include "platform/virtual/virtual_pass_through.h"
#include "simulator/replay/replay_device.h"

#include <algorithm>
#include <cerrno>

namespace hvx::platform {

namespace {

// Owns the device and also keeps a typed reference to it. The downcast is unchecked, so the device
// handed in must really be a ReplayDevice.
class ReplayRawDisk : public RawDisk {
public:
    ReplayRawDisk(std::unique_ptr<sim::SimDevice> device, std::string name, std::string view,
                  std::optional<UsbIdentity> usb)
        : device_(std::move(device)),
          replay_(static_cast<sim::replay::ReplayDevice&>(*device_)),
          name_(std::move(name)),
          view_(std::move(view)),
          usb_(usb) {}

    std::string name() const override { return name_; }
    ScsiResult pass_through(ScsiCommand& command) override { return execute_on_sim_device(*device_, command); }

    int read(std::uint64_t offset, std::span<std::uint8_t> data) override {
        // The buffer size is part of the request, so the replay sees both where the caller reads
        // and how much it wants.
        sim::replay::RawAnswer a = ask("read", {{"offset", (long long)offset}, {"length", (long long)data.size()}});
        if (a.lost)
            return ENODEV;
        if (a.result == 0) {
            // A successful answer must fill the buffer exactly. If 512 bytes are asked for and the
            // answer holds 2048, the read returns EIO and the buffer stays untouched.
            if (a.data.size() != data.size())
                return EIO;
            std::copy(a.data.begin(), a.data.end(), data.begin());
        }
        return int(a.result);
    }
    int write(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        sim::replay::RawRequest r = request("write", {{"offset", (long long)offset}, {"length", (long long)data.size()}});
        // The bytes to write travel with the offset and length, so the replay receives the content
        // as well as the position.
        r.data.assign(data.begin(), data.end());
        return result_of(replay_.raw(r));
    }
    int lock() override { return result_of(ask("lock", {})); }
    int unlock() override { return result_of(ask("unlock", {})); }
    int dismount() override { return result_of(ask("dismount", {})); }
    int geometry(DiskGeometry& out) override {
        sim::replay::RawAnswer a = ask("geometry", {});
        if (!a.lost && a.result == 0) {
            // Clears what the caller passed in, so a value the answer lacks reads as 0 and not as
            // a leftover. The line is only dereferenced after a result of 0 that was not lost.
            out = {};
            out.cylinders = a.line->number("cylinders").value_or(0);
            out.media_type = std::uint32_t(a.line->number("media_type").value_or(0));
            out.tracks_per_cylinder = std::uint32_t(a.line->number("tracks_per_cylinder").value_or(0));
            out.sectors_per_track = std::uint32_t(a.line->number("sectors_per_track").value_or(0));
            out.bytes_per_sector = std::uint32_t(a.line->number("bytes_per_sector").value_or(0));
        }
        return result_of(a);
    }
    int get_layout(PartitionLayout& out) override {
        sim::replay::RawAnswer a = ask("layout", {});
        if (!a.lost && a.result == 0) {
            out = {};
            out.signature = std::uint32_t(a.line->number("signature").value_or(0));
            // Slots are matched by position and bounded by the shorter list. Two recorded items
            // fill slots 0 and 1, and an item that does not parse leaves its own slot at the
            // default without shifting later ones.
            if (auto it = a.line->fields.find("partitions"); it != a.line->fields.end())
                for (std::size_t i = 0; i < std::min(it->second.items.size(), out.partitions.size()); ++i)
                    if (auto slot = recording::parse_partition_slot(it->second.items[i].text))
                        out.partitions[i] = *slot;
        }
        return result_of(a);
    }
    int set_layout(const PartitionLayout& layout) override {
        sim::replay::RawRequest r = request("set_layout", {{"signature", (long long)layout.signature}});
        // Each slot is sent, empty ones included, so an entry's place in the list remains its slot
        // number.
        for (const PartitionEntry& p : layout.partitions)
            r.partitions.push_back(recording::partition_slot_text(p));
        return result_of(replay_.raw(r));
    }
    std::optional<UsbIdentity> usb_identity() override { return usb_; }

private:
    sim::replay::RawRequest request(const char* op, std::map<std::string, long long> numbers) const {
        sim::replay::RawRequest r;
        r.op = op;
        // The replay is addressed by the view's name; name_ is only what name() reports.
        r.device = view_;
        r.numbers = std::move(numbers);
        return r;
    }
    sim::replay::RawAnswer ask(const char* op, std::map<std::string, long long> numbers) {
        return replay_.raw(request(op, std::move(numbers)));
    }
    // A replay that ended answers as a disk that is gone.
    static int result_of(const sim::replay::RawAnswer& a) { return a.lost ? ENODEV : int(a.result); }

    std::unique_ptr<sim::SimDevice> device_;
    // Refers into device_ and is initialised from it, so it must stay declared after it. The
    // constructor's own pointer has already been moved from by then.
    sim::replay::ReplayDevice& replay_;
    std::string name_;
    std::string view_;
    std::optional<UsbIdentity> usb_;
};

}  // namespace

std::unique_ptr<RawDisk> make_virtual_replay_raw_disk(std::unique_ptr<sim::SimDevice> device, std::string name,
                                                      std::string view, std::optional<UsbIdentity> usb) {
    return std::make_unique<ReplayRawDisk>(std::move(device), std::move(name), std::move(view), usb);
}

}  // namespace hvx::platform
