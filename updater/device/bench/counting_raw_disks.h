#pragma once
// A raw-disk provider that passes everything to another one and counts the
// bytes that cross it: sector data written and read, and the data phase of
// pass-through commands in each direction. The updater's transport sits on
// top unchanged, so the counts are what it moves to and from the device.
// It also adds up the processor time spent below it (the virtual bus and
// the simulated player), so that the product's own share can be told apart.

#include "platform/raw_disk.h"

#include <cstdint>
#include <memory>

namespace hvx::updater::bench {

struct TransportCounts {
    std::uint64_t bytesWritten = 0;  // sector writes and command payloads to the device
    std::uint64_t bytesRead = 0;     // sector reads and command answers from the device
    std::uint64_t sectorCalls = 0;   // raw read and write calls
    std::uint64_t commands = 0;      // pass-through commands
    std::uint64_t busCpuNs = 0;      // processor time of the calling threads inside the disks below
};

class CountingRawDisks : public platform::RawDiskProvider {
public:
    explicit CountingRawDisks(std::unique_ptr<platform::RawDiskProvider> inner) : inner_(std::move(inner)) {}

    std::unique_ptr<platform::RawDisk> open_volume(char letter, int& os_error) override;
    std::unique_ptr<platform::RawDisk> open_physical(int number, int& os_error) override;
    std::unique_ptr<platform::RawDisk> open_disk_of_volume(char letter, int& os_error) override;

    const TransportCounts& Counts() const { return counts_; }
    void Reset() { counts_ = {}; }

private:
    std::unique_ptr<platform::RawDisk> Wrap(std::unique_ptr<platform::RawDisk> disk);

    std::unique_ptr<platform::RawDiskProvider> inner_;
    TransportCounts counts_;
};

}  // namespace hvx::updater::bench
