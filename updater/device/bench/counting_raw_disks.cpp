/*
 * Decorates a disk provider so that traffic and processor time can be measured without the caller
 * noticing. Each open call goes to the inner provider, and a disk that comes back is wrapped so
 * that its later calls are forwarded and tallied. All wrapped disks add to the one TransportCounts
 * held by the provider, so the figures are totals over volumes and physical disks alike. The
 * provider must therefore outlive the disks it hands out.
 */
#include "updater/device/bench/counting_raw_disks.h"

#include <algorithm>
#include <ctime>

namespace hvx::updater::bench {

namespace {

// Adds the calling thread's processor time from here to the end of the
// scope (every call below runs on one thread, the transport's worker or the
// caller).
class BusTime {
public:
    explicit BusTime(TransportCounts& counts) : counts_(counts), start_(ThreadNs()) {}
    ~BusTime() { counts_.busCpuNs += ThreadNs() - start_; }
    // A copy would add the same interval a second time when it is destroyed.
    BusTime(const BusTime&) = delete;
    BusTime& operator=(const BusTime&) = delete;

private:
    static std::uint64_t ThreadNs() {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        // Widened before multiplying so the product is computed in 64 bits: 2 s and 5 ns give
        // 2000000005.
        return std::uint64_t(t.tv_sec) * 1000000000u + std::uint64_t(t.tv_nsec);
    }
    TransportCounts& counts_;
    std::uint64_t start_;
};

class CountingRawDisk : public platform::RawDisk {
public:
    CountingRawDisk(std::unique_ptr<platform::RawDisk> inner, TransportCounts& counts)
        : inner_(std::move(inner)), counts_(counts) {}

    std::string name() const override { return inner_->name(); }

    platform::ScsiResult pass_through(platform::ScsiCommand& command) override {
        // Commands run on the transport's worker thread, one at a time.
        ++counts_.commands;
        // Outgoing payload is counted as offered, before the outcome is known; the read and write
        // methods below count bytes only on success.
        if (command.direction == platform::DataDirection::ToDevice)
            counts_.bytesWritten += command.data.size();
        platform::ScsiResult result;
        {
            BusTime time(counts_);
            result = inner_->pass_through(command);
        }
        // The residual is the part of the buffer left unfilled: 4096 bytes with a residual of 1024
        // count as 3072. Capping it at the buffer size keeps the unsigned subtraction from
        // wrapping, so a residual of 600 on 512 bytes counts as 0.
        if (command.direction == platform::DataDirection::FromDevice)
            counts_.bytesRead += command.data.size() - std::min(result.residual, command.data.size());
        return result;
    }

    int read(std::uint64_t offset, std::span<std::uint8_t> data) override {
        // Counted before the outcome is known, so failed calls are included here though their
        // bytes are not.
        ++counts_.sectorCalls;
        BusTime time(counts_);
        int err = inner_->read(offset, data);
        if (!err)
            counts_.bytesRead += data.size();
        return err;
    }

    int write(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        ++counts_.sectorCalls;
        BusTime time(counts_);
        int err = inner_->write(offset, data);
        if (!err)
            counts_.bytesWritten += data.size();
        return err;
    }

    int lock() override {
        BusTime time(counts_);
        // The timer's destructor runs after the return value is computed, so the inner call is
        // fully timed.
        return inner_->lock();
    }
    int unlock() override {
        BusTime time(counts_);
        return inner_->unlock();
    }
    int dismount() override {
        BusTime time(counts_);
        return inner_->dismount();
    }
    int geometry(platform::DiskGeometry& out) override {
        BusTime time(counts_);
        return inner_->geometry(out);
    }
    int get_layout(platform::PartitionLayout& out) override {
        BusTime time(counts_);
        return inner_->get_layout(out);
    }
    int set_layout(const platform::PartitionLayout& layout) override {
        BusTime time(counts_);
        return inner_->set_layout(layout);
    }
    std::optional<platform::UsbIdentity> usb_identity() override { return inner_->usb_identity(); }

private:
    std::unique_ptr<platform::RawDisk> inner_;
    TransportCounts& counts_;
};

}  // namespace

std::unique_ptr<platform::RawDisk> CountingRawDisks::Wrap(std::unique_ptr<platform::RawDisk> disk) {
    // A failed open stays null, so callers can still test the pointer.
    if (!disk)
        return nullptr;
    return std::make_unique<CountingRawDisk>(std::move(disk), counts_);
}

std::unique_ptr<platform::RawDisk> CountingRawDisks::open_volume(char letter, int& os_error) {
    BusTime time(counts_);
    return Wrap(inner_->open_volume(letter, os_error));
}

std::unique_ptr<platform::RawDisk> CountingRawDisks::open_physical(int number, int& os_error) {
    BusTime time(counts_);
    return Wrap(inner_->open_physical(number, os_error));
}

std::unique_ptr<platform::RawDisk> CountingRawDisks::open_disk_of_volume(char letter, int& os_error) {
    BusTime time(counts_);
    return Wrap(inner_->open_disk_of_volume(letter, os_error));
}

}  // namespace hvx::updater::bench
