// The recorder around raw disks: which disks were opened, every sector read
// and write (position, length, result and a digest of the bytes), exclusive
// use, unmounting, geometry, partition tables and pass-through commands.

#include "platform/recording/partition_slot_text.h"
#include "platform/recording/recording_scsi.h"
#include "platform/recording/recording_session.h"

namespace hvx::platform {

namespace {

using recording::Line;
using recording::Log;

// Returns the same line it was given, and its signature fits the fields parameter of answered, as
// does that of layout_fields below.
Line& geometry_fields(Line& line, const DiskGeometry& g) {
    return line.number("cylinders", g.cylinders)
        .number("media_type", g.media_type)
        .number("tracks_per_cylinder", g.tracks_per_cylinder)
        .number("sectors_per_track", g.sectors_per_track)
        .number("bytes_per_sector", g.bytes_per_sector);
}

// Each slot becomes one string in the list, in table order, so a slot's index in the recording is
// its index in the layout.
Line& layout_fields(Line& line, const PartitionLayout& layout) {
    std::vector<std::string> slots;
    for (const PartitionEntry& p : layout.partitions)
        slots.push_back(recording::partition_slot_text(p));
    return line.number("signature", layout.signature).texts("partitions", slots);
}

// One opened disk. Each call goes to the real disk first and is recorded afterwards with its
// result, where 0 is treated as success; the caller gets the result unchanged.
class RecordingRawDisk : public RawDisk {
public:
    RecordingRawDisk(std::unique_ptr<RawDisk> inner, std::shared_ptr<Log> log, std::string device)
        : inner_(std::move(inner)), log_(std::move(log)), device_(std::move(device)) {}

    std::string name() const override { return inner_->name(); }
    ScsiResult pass_through(ScsiCommand& command) override {
        return recording::recorded_pass_through(*log_, device_, command,
                                                [&](ScsiCommand& c) { return inner_->pass_through(c); });
    }
    int read(std::uint64_t offset, std::span<std::uint8_t> data) override {
        int result = inner_->read(offset, data);
        Line line = io_line("read", offset, data.size(), result);
        // After a failed read the buffer does not hold a known answer, so neither its bytes nor a
        // digest are recorded.
        if (result == 0)
            line.bytes("data", data, log_->keep_data());
        log_->write(line);
        return result;
    }
    int write(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        int result = inner_->write(offset, data);
        // Unlike a read, a failed write still records its data: the bytes are what the program
        // asked to write, whatever came of it.
        log_->write(io_line("write", offset, data.size(), result).bytes("data", data, log_->keep_data()));
        return result;
    }
    // The real call is the argument, so it has finished before simple writes the line.
    int lock() override { return simple("lock", inner_->lock()); }
    int unlock() override { return simple("unlock", inner_->unlock()); }
    int dismount() override { return simple("dismount", inner_->dismount()); }
    int geometry(DiskGeometry& out) override {
        // The answer is taken by reference, so by the time answered reads it, the inner call has
        // already filled it in. Taking it by value could copy it before the call.
        return answered("geometry", inner_->geometry(out), out, geometry_fields);
    }
    int get_layout(PartitionLayout& out) override {
        return answered("layout", inner_->get_layout(out), out, layout_fields);
    }
    int set_layout(const PartitionLayout& layout) override {
        int result = inner_->set_layout(layout);
        Line line("set_layout");
        line.text("device", device_);
        // The layout is input here, so it is recorded even when the call fails, with the result
        // after it.
        layout_fields(line, layout).number("result", result);
        log_->write(line);
        return result;
    }
    std::optional<UsbIdentity> usb_identity() override {
        auto usb = inner_->usb_identity();
        Line line("usb_identity");
        line.text("device", device_).flag("known", usb.has_value());
        if (usb)
            line.number("vendor_id", usb->vendor_id).number("product_id", usb->product_id);
        // Keyed by device and written on change only, so repeated questions about one disk leave a
        // single line. A disk without a known identity is recorded with "known": false.
        log_->write_if_changed("usb_identity " + device_, line);
        return usb;
    }

private:
    Line result_line(const char* op, int result) const {
        Line line(op);
        line.text("device", device_).number("result", result);
        return line;
    }
    // The common front of read and write lines. The length is that of the caller's buffer, so it
    // is there even when the call fails and no data field follows.
    Line io_line(const char* op, std::uint64_t offset, std::size_t length, int result) const {
        Line line(op);
        line.text("device", device_)
            .number("offset", std::int64_t(offset))
            .number("length", std::int64_t(length))
            .number("result", result);
        return line;
    }
    // A query's line: its result, and what it answered when it worked.
    template <typename Answer>
    int answered(const char* op, int result, const Answer& answer, Line& (*fields)(Line&, const Answer&)) {
        // The result always gets a line, while the answer's own fields are added only for result
        // 0, since a failed query may leave the answer unset. The function pointer picks the
        // fields that suit the answer's type.
        Line line = result_line(op, result);
        if (result == 0)
            fields(line, answer);
        log_->write(line);
        return result;
    }
    int simple(const char* op, int result) {
        log_->write(result_line(op, result));
        return result;
    }

    std::unique_ptr<RawDisk> inner_;
    std::shared_ptr<Log> log_;
    std::string device_;
};

// Opens disks in three ways and names each after the way it was opened: letter E gives "raw-volume
// E" or "disk-of E", and number 2 gives "physical 2". The same disk reached by two ways therefore
// appears under two names.
class RecordingRawDisks : public RawDiskProvider {
public:
    RecordingRawDisks(std::unique_ptr<RawDiskProvider> inner, std::shared_ptr<Log> log)
        : inner_(std::move(inner)), log_(std::move(log)) {}

    std::unique_ptr<RawDisk> open_volume(char letter, int& os_error) override {
        return opened(std::string("raw-volume ") + letter, inner_->open_volume(letter, os_error), os_error);
    }
    std::unique_ptr<RawDisk> open_physical(int number, int& os_error) override {
        return opened("physical " + std::to_string(number), inner_->open_physical(number, os_error), os_error);
    }
    std::unique_ptr<RawDisk> open_disk_of_volume(char letter, int& os_error) override {
        return opened(std::string("disk-of ") + letter, inner_->open_disk_of_volume(letter, os_error), os_error);
    }

private:
    // Searches open every disk number in turn, again and again: only a
    // change of answer is news.
    std::unique_ptr<RawDisk> opened(const std::string& device, std::unique_ptr<RawDisk> disk, int os_error) {
        Line line("open");
        line.text("device", device).flag("opened", disk != nullptr);
        if (!disk)
            line.number("os_error", os_error);
        // The key includes the device name, so a search over disks 0 to 9 keeps ten separate last
        // answers. A disk that appears later changes only its own answer and adds one line.
        log_->write_if_changed("open " + device, line);
        if (!disk)
            return nullptr;
        // Every successful open is wrapped, also when its line was left out as unchanged, so the
        // reads and writes that follow are still recorded.
        return std::make_unique<RecordingRawDisk>(std::move(disk), log_, device);
    }

    std::unique_ptr<RawDiskProvider> inner_;
    std::shared_ptr<Log> log_;
};

}  // namespace

std::unique_ptr<RawDiskProvider> record_raw_disks(std::unique_ptr<RawDiskProvider> inner,
                                                  std::shared_ptr<recording::Log> log) {
    return std::make_unique<RecordingRawDisks>(std::move(inner), std::move(log));
}

}  // namespace hvx::platform
