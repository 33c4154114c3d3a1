/*
 * Reads kernel uevent messages, reduces them to drive arrivals and removals, and checks the
 * notifier that reports such changes from its own thread. A message passes through parse, which
 * splits the zero-separated fields, and then block_device_change, which yields a value only for
 * changes worth reporting. The notifier tests run the polling path against a scratch sysfs folder
 * and the default setup against whatever the host offers. Notifications arrive on the watcher
 * thread, so the Recorder guards its list with a mutex.
 */
#include "platform/linux/linux_device_notifier.h"
#include "platform/linux/linux_uevent.h"
#include "test_support/source_tree.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <vector>

namespace hvx::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// Computed once during static initialization, before a test runs.
const fs::path kFixtures = hvx::testing::source_path("platform/tests/fixtures/linux");

// Joins both steps, so a message that does not parse and one that is of no interest both give
// nullopt. Pointer and length are passed together because the bytes contain zeros.
std::optional<DeviceChange> change_of(std::string_view bytes) {
    auto event = linux_uevent::parse({bytes.data(), bytes.size()});
    return event ? linux_uevent::block_device_change(*event) : std::nullopt;
}

// Messages in the kernel's wire form, as a USB card reader and a recorder send them.
constexpr auto kUsbDiskAdd =
    "add@/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb\0"
    "ACTION=add\0DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb\0"
    "SUBSYSTEM=block\0MAJOR=8\0MINOR=16\0DEVNAME=sdb\0DEVTYPE=disk\0DISKSEQ=12\0SEQNUM=4711\0"sv;
// The sv suffix keeps the length of the whole literal; a plain C string would end at the first \0.
// A field starting with a digit from 0 to 7 must not follow \0 directly, or the digit becomes part
// of the octal escape.
constexpr auto kUsbPartitionRemove =
    "remove@/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1\0"
    "ACTION=remove\0DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1\0"
    "SUBSYSTEM=block\0DEVNAME=sdb1\0DEVTYPE=partition\0PARTN=1\0SEQNUM=4720\0"sv;
// Names a real disk in the block subsystem, so only its action, change, keeps it from being
// reported.
constexpr auto kMediaChange =
    "change@/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb\0"
    "ACTION=change\0DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb\0"
    "SUBSYSTEM=block\0DISK_MEDIA_CHANGE=1\0DEVNAME=sdb\0DEVTYPE=disk\0SEQNUM=4730\0"sv;
// The reverse case: the action is add, but the subsystem is usb.
constexpr auto kUsbInterfaceAdd =
    "add@/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0\0ACTION=add\0"
    "DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0\0SUBSYSTEM=usb\0DEVTYPE=usb_interface\0"
    "INTERFACE=8/6/80\0SEQNUM=4700\0"sv;
// udev re-broadcasts events with a binary header of its own.
constexpr auto kLibudev = "libudev\0\xfe\xed\xca\xfe\x28\0\0\0ACTION=add\0SUBSYSTEM=block\0"sv;

TEST(LinuxUevent, ParsesAKernelMessage) {
    auto event = linux_uevent::parse({kUsbPartitionRemove.data(), kUsbPartitionRemove.size()});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->action, "remove");
    EXPECT_EQ(event->subsystem, "block");
    EXPECT_EQ(event->devname, "sdb1");
    EXPECT_EQ(event->devtype, "partition");
    // The last nine characters are "/sdb/sdb1", the disk followed by its partition.
    EXPECT_EQ(event->devpath.substr(event->devpath.size() - 9), "/sdb/sdb1");
}

// The last row has no zero at the end and no DEVNAME, yet counts as a removal: the final field may
// end with the message, and the name is not needed for the decision.
TEST(LinuxUevent, BlockAddAndRemoveAreTheOnlyNews) {
    struct Case {
        const char* what;
        std::string_view bytes;
        std::optional<DeviceChange> change;
    };
    const Case cases[] = {
        {"usb disk added", kUsbDiskAdd, DeviceChange::Arrival},
        {"partition removed", kUsbPartitionRemove, DeviceChange::RemoveComplete},
        {"media change", kMediaChange, std::nullopt},
        {"usb interface", kUsbInterfaceAdd, std::nullopt},
        {"udev's copy", kLibudev, std::nullopt},
        {"header only", "add@/devices/x/block/sdb\0"sv, std::nullopt},
        {"no header", "ACTION=add\0SUBSYSTEM=block\0"sv, std::nullopt},
        {"empty", ""sv, std::nullopt},
        {"no terminating zero", "remove@/devices/p/block/sdc\0ACTION=remove\0SUBSYSTEM=block"sv,
         DeviceChange::RemoveComplete},
    };
    for (const auto& c : cases)
        EXPECT_EQ(change_of(c.bytes), c.change) << c.what;
}

TEST(LinuxUevent, CapturedLoopDeviceEventIsIgnored) {
    std::ifstream in(kFixtures / "uevent_loop0_add.bin", std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty());
    auto event = linux_uevent::parse(bytes);
    ASSERT_TRUE(event) << "a real kernel message parses";
    EXPECT_EQ(event->action, "add");
    EXPECT_EQ(event->devname, "loop0");
    EXPECT_EQ(linux_uevent::block_device_change(*event), std::nullopt) << "virtual block devices are no drives";
}

// Collects notifications from the watcher thread.
struct Recorder {
    // Runs on the watcher thread while the test thread may be waiting in wait_for.
    void operator()(DeviceChange change) {
        std::lock_guard lock(mutex);
        changes.push_back(change);
        cv.notify_all();
    }
    // Waits until `count` notifications came; the bound only keeps a broken watcher from hanging the test.
    std::vector<DeviceChange> wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        // The predicate is checked before sleeping, so a notification that came earlier is not
        // missed. After a timeout the shorter list is returned and the caller's comparison fails.
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return changes.size() >= count; });
        return changes;
    }
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<DeviceChange> changes;
};

TEST(LinuxDeviceNotifier, PollingFallbackReportsSysfsChanges) {
    testing::temp_folder folder;
    auto plug = [&](const std::string& name) { fs::create_directories(folder.path() / "block" / name / "device"); };
    // Present before start, so it belongs to the starting state: the first change reported is the
    // arrival of sdb.
    plug("sda");
    LinuxDeviceNotifier notifier({folder.path(), false, std::chrono::milliseconds(5)});
    Recorder recorder;
    // The lambda refers to the recorder, which is destroyed before the notifier declared above it.
    // The watcher must therefore be stopped before the scope ends.
    notifier.start([&](DeviceChange c) { recorder(c); });
    EXPECT_TRUE(notifier.polling());

    plug("sdb");
    // The arrival has to be seen before sdb is removed again, since a disk that comes and goes
    // between two polls leaves no difference to find.
    EXPECT_EQ(recorder.wait_for(1), (std::vector<DeviceChange>{DeviceChange::Arrival}));
    fs::create_directories(folder.path() / "block" / "loop3");  // virtual: no device link
    fs::remove_all(folder.path() / "block" / "sdb");
    // The list is never cleared, so the wait is for the total of two. An arrival for loop3 would
    // make the comparison fail.
    EXPECT_EQ(recorder.wait_for(2),
              (std::vector<DeviceChange>{DeviceChange::Arrival, DeviceChange::RemoveComplete}));
    notifier.stop();

    plug("sdc");  // after stop nothing is reported
    // A second stop on a stopped notifier has to be harmless.
    notifier.stop();
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.changes.size(), 2u);
}

// With default settings the host decides between socket and polling, so the test asks only that
// stop returns.
TEST(LinuxDeviceNotifier, StopEndsAWatcherWaitingForUevents) {
    LinuxDeviceNotifier notifier;
    notifier.start([](DeviceChange) {});
    notifier.stop();  // returns only once the thread has joined
    SUCCEED() << (notifier.polling() ? "no uevent socket here: polled" : "uevent socket");
}

}  // namespace
}  // namespace hvx::platform
