// The Windows boot-device backend without a player: the report descriptor
// that carries the system's output report length, the numbered recovery
// names, and the overlapped download port against a local pipe standing in
// for the device (every byte arrives; a write nobody takes times out and is
// cancelled).

#include "platform/boot_devices.h"
#include "platform/windows/windows_backend.h"
#include "platform/windows/windows_hid_report.h"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <windows.h>

using namespace hvx::platform;
using namespace std::chrono_literals;

namespace {

// The output report length a HID parser finds in `d`: every output item's
// bits of one report, plus the report id byte the system counts.
std::size_t parsed_output_length(const std::vector<std::uint8_t>& d) {
    std::uint32_t size = 0, count = 0;
    std::uint64_t bits = 0;
    for (std::size_t at = 0; at < d.size();) {
        const std::uint8_t prefix = d[at];
        const std::size_t length = (prefix & 3) == 3 ? 4 : (prefix & 3);
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < length && at + 1 + i < d.size(); ++i)
            value |= std::uint32_t(d[at + 1 + i]) << (8 * i);
        switch (prefix & 0xFC) {
        case 0x74: size = value; break;         // report size
        case 0x94: count = value; break;        // report count
        case 0x90: bits += size * count; break; // output
        case 0x84: ADD_FAILURE() << "no report id expected"; break;
        default: break;
        }
        at += 1 + length;
    }
    return bits ? std::size_t(bits / 8 + 1) : 0;
}

TEST(WindowsHidReport, DescriptorCarriesTheSystemsOutputLength) {
    for (std::uint16_t length : {65, 33, 1025, 2, 4097}) {
        auto descriptor = windows::descriptor_for_output_length(length);
        EXPECT_EQ(parsed_output_length(descriptor), length) << length;
        EXPECT_EQ(descriptor.front(), 0x06) << length;
        EXPECT_EQ(descriptor.back(), 0xC0) << length;
    }
    // No output report: nothing for the updater to write into.
    for (std::uint16_t length : {0, 1})
        EXPECT_EQ(parsed_output_length(windows::descriptor_for_output_length(length)), 0u) << length;
}

TEST(WindowsBootDevices, NumberedRecoveryNamesAndMissingDevices) {
    auto devices = windows::make_windows_boot_devices();
    EXPECT_EQ(devices->recovery_numbered_path(0), "\\\\.\\QrNx3RecDevice0");
    EXPECT_EQ(devices->recovery_numbered_path(42), "\\\\.\\QrNx3RecDevice42");
    EXPECT_EQ(devices->recovery_numbered_path(-1), "");
    int error = 0;
    EXPECT_EQ(devices->open_recovery(devices->recovery_numbered_path(99), error), nullptr);
    EXPECT_NE(error, 0);
    EXPECT_EQ(devices->open_recovery("", error), nullptr);
    std::vector<std::uint8_t> descriptor;
    EXPECT_EQ(devices->open_hid("\\\\?\\hid#vid_2a7b&pid_6400#missing", descriptor, error), nullptr);
    EXPECT_NE(error, 0);
    EXPECT_TRUE(descriptor.empty());
    std::string where;
    devices->access_rule_installed(where);
    EXPECT_NE(where.find("{a441a6e1-ec62-46fb-9989-2cd78f1aaa34}"), std::string::npos);
}

class PipeDevice : public ::testing::Test {
protected:
    void SetUp() override {
        name = "\\\\.\\pipe\\hvx-boot-test-" + std::to_string(::GetCurrentProcessId());
        server = ::CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
        ASSERT_NE(server, INVALID_HANDLE_VALUE);
    }
    void TearDown() override { ::CloseHandle(server); }
    std::string name;
    HANDLE server = INVALID_HANDLE_VALUE;
};

TEST_F(PipeDevice, EveryPacketArrivesInOrder) {
    auto devices = windows::make_windows_boot_devices();
    int error = -1;
    auto port = devices->open_recovery(name, error);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(error, 0);
    std::vector<std::uint8_t> received;
    std::thread reader([&] {
        std::uint8_t buffer[4096];
        DWORD got = 0;
        while (received.size() < 8193 && ::ReadFile(server, buffer, sizeof buffer, &got, nullptr) && got)
            received.insert(received.end(), buffer, buffer + got);
    });
    std::vector<std::uint8_t> image(8193);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = std::uint8_t(i ^ (i >> 8));
    for (std::size_t at = 0; at < image.size(); at += 4096) {
        auto packet = std::span(image).subspan(at, std::min<std::size_t>(4096, image.size() - at));
        WriteResult r = port->write(packet, 5000ms);
        EXPECT_EQ(r.status, WriteStatus::Done) << at;
        EXPECT_EQ(r.written, packet.size()) << at;
    }
    reader.join();
    EXPECT_EQ(received, image);
}

TEST_F(PipeDevice, AWriteNobodyTakesTimesOutAndIsCancelled) {
    auto devices = windows::make_windows_boot_devices();
    int error = 0;
    auto port = devices->open_recovery(name, error);
    ASSERT_NE(port, nullptr);
    std::vector<std::uint8_t> packet(64 * 1024, 0x5A);
    const auto started = std::chrono::steady_clock::now();
    WriteResult r = port->write(packet, 300ms);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.status, WriteStatus::TimedOut);
    EXPECT_EQ(r.os_error, ETIMEDOUT);
    EXPECT_GE(waited, 250ms);
    // The cancelled write is gone: a reader now finds nothing from it.
    DWORD available = 1;
    EXPECT_TRUE(::PeekNamedPipe(server, nullptr, 0, nullptr, &available, nullptr));
    EXPECT_EQ(available, 0u);
}

}  // namespace
