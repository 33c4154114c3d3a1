#pragma once
// A boot-device bus for the download tests: one recovery device and one HID
// device whose channels keep every write, with a report descriptor of a
// chosen output length and writes that can be made to fail, come up short
// or time out from a chosen write on. And updater images as files.

#include "platform/boot_devices.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace hvx::updater::testing {

struct FakeWrites {
    std::vector<std::vector<std::uint8_t>> packets;
    std::vector<long long> timeouts;
    int failFrom = -1;  // index of the first write that misbehaves
    platform::WriteStatus failure = platform::WriteStatus::Failed;
};

class FakePort : public platform::DownloadPort {
public:
    explicit FakePort(FakeWrites& w) : w_(w) {}
    platform::WriteResult write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) override {
        const int index = static_cast<int>(w_.timeouts.size());
        w_.timeouts.push_back(timeout.count());
        if (w_.failFrom >= 0 && index >= w_.failFrom) {
            if (w_.failure == platform::WriteStatus::Short)
                return {platform::WriteStatus::Short, bytes.size() / 2, 0};
            return {w_.failure, 0, w_.failure == platform::WriteStatus::TimedOut ? 110 : 5};
        }
        w_.packets.emplace_back(bytes.begin(), bytes.end());
        return {platform::WriteStatus::Done, bytes.size(), 0};
    }

private:
    FakeWrites& w_;
};

// A descriptor whose reports 1 and 2 are output reports of `length` - 1 bytes.
inline std::vector<std::uint8_t> RomDescriptor(std::size_t length) {
    const std::size_t n = length - 1;
    return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x96, std::uint8_t(n), std::uint8_t(n >> 8),
            0x91, 0x02, 0x85, 0x02, 0x96, std::uint8_t(n), std::uint8_t(n >> 8), 0x91, 0x02, 0xC0};
}

class FakeBootDevices : public platform::BootDevices {
public:
    std::string name() const override { return "fake"; }
    std::vector<std::string> recovery_interfaces() override {
        return recoveryPresent ? std::vector<std::string>{"usb:001:007"} : std::vector<std::string>{};
    }
    std::string recovery_numbered_path(int n) override { return "\\\\.\\QrNx3RecDevice" + std::to_string(n); }
    std::unique_ptr<platform::DownloadPort> open_recovery(const std::string& path, int& os_error) override {
        opened.push_back(path);
        if (!recoveryPresent || (path != "usb:001:007" && path != "\\\\.\\QrNx3RecDevice" + std::to_string(numbered))) {
            os_error = 2;
            return nullptr;
        }
        return std::make_unique<FakePort>(writes);
    }
    std::vector<platform::HidInterface> hid_interfaces() override { return hids; }
    std::unique_ptr<platform::DownloadPort> open_hid(const std::string& path, std::vector<std::uint8_t>& descriptor,
                                                     int& os_error) override {
        opened.push_back(path);
        if (hidOpenFails) {
            os_error = 13;
            return nullptr;
        }
        descriptor = RomDescriptor(reportLength);
        return std::make_unique<FakePort>(writes);
    }

    bool access_rule_installed(std::string& where) override {
        where = "fake";
        return true;
    }

    bool recoveryPresent = true;
    int numbered = 3;  // the numbered name that opens
    std::vector<platform::HidInterface> hids;
    std::size_t reportLength = 65;
    bool hidOpenFails = false;
    std::vector<std::string> opened;
    FakeWrites writes;
};

// `size` bytes of an updater image with a short binary header ("QRNX" at
// 0x14, versions after it); the other bytes vary with their offset.
inline std::vector<std::uint8_t> UpdaterImageBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 13 + i / 4096) % 253);
    const char sig[] = "QRNX";
    for (std::size_t i = 0; i < 4 && 0x14 + i < size; ++i)
        bytes[0x14 + i] = static_cast<std::uint8_t>(sig[i]);
    return bytes;
}

inline void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}  // namespace hvx::updater::testing
