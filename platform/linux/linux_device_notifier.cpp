/*
 * Tells a callback when block devices come and go, from a watcher thread that either reads kernel
 * uevents or compares successive sysfs scans. start() picks the source once: it opens the netlink
 * socket and turns to sysfs if that fails or is switched off. Both loops boil what they saw down
 * to two flags, removed and arrived, and hand them to report(), which runs the callback on the
 * watcher thread. The socket and the callback are shared with that thread without a lock, so they
 * are replaced only while it is stopped.
 */
#include "platform/linux/linux_device_notifier.h"

#include "platform/linux/linux_sysfs.h"
#include "platform/linux/linux_uevent.h"

#include <algorithm>
#include <cerrno>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hvx::platform {

namespace {

constexpr unsigned kKernelUeventGroup = 1;

int open_uevent_socket() {
    int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    // nl_groups is a bit mask, so 1 joins the first multicast group, the one the kernel itself
    // sends uevents to.
    address.nl_groups = kKernelUeventGroup;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

LinuxDeviceNotifier::LinuxDeviceNotifier(LinuxNotifierOptions options) : options_(std::move(options)) {}

LinuxDeviceNotifier::~LinuxDeviceNotifier() { stop(); }

void LinuxDeviceNotifier::start(Callback callback) {
    // A second start() first ends the old watcher, which may still be using the callback and
    // socket replaced below.
    stop();
    callback_ = std::move(callback);
    uevent_fd_ = options_.use_netlink ? open_uevent_socket() : -1;
    polling_ = uevent_fd_ < 0;
    if (uevent_fd_ >= 0)
        watcher_.start([this] { watch_uevents(); });
    else  // devices present at start are not news: the program's first scan finds them
        watcher_.start([this, known = block_device_names()]() mutable { watch_sysfs(std::move(known)); });
}

void LinuxDeviceNotifier::stop() {
    if (!watcher_.stop())
        return;
    // Closed only after the watcher has ended; any earlier, its poll() could be left on a
    // descriptor number already reused elsewhere.
    if (uevent_fd_ >= 0)
        ::close(uevent_fd_);
    uevent_fd_ = -1;
}

void LinuxDeviceNotifier::report(bool removed, bool arrived) {
    // The running state is checked again before each callback, so a stop requested during the
    // first one suppresses the second.
    if (removed && watcher_.running())
        callback_(DeviceChange::RemoveComplete);
    if (arrived && watcher_.running())
        callback_(DeviceChange::Arrival);
}

void LinuxDeviceNotifier::watch_uevents() {
    while (watcher_.running()) {
        pollfd fds[2] = {{watcher_.wake_fd(), POLLIN, 0}, {uevent_fd_, POLLIN, 0}};
        // Without a wake-up descriptor stop() is noticed on the next timeout.
        if (::poll(fds, 2, watcher_.wake_fd() >= 0 ? -1 : 1000) < 0 && errno != EINTR)
            break;
        if (!watcher_.running())
            break;
        bool removed = false, arrived = false;
        char buffer[8192];
        // Drains the socket until it would block, so an unplug and replug read together give one
        // RemoveComplete and one Arrival, however many events they sent.
        for (;;) {
            sockaddr_nl sender{};
            socklen_t sender_size = sizeof sender;
            ssize_t n = ::recvfrom(uevent_fd_, buffer, sizeof buffer, MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&sender), &sender_size);
            if (n < 0) {
                if (errno == ENOBUFS)  // events were dropped: anything may have changed
                    removed = arrived = true;
                if (errno == EINTR || errno == ENOBUFS)
                    continue;
                break;
            }
            if (sender.nl_pid != 0)
                continue;  // only the kernel speaks for devices
            auto event = linux_uevent::parse({buffer, std::size_t(n)});
            auto change = event ? linux_uevent::block_device_change(*event) : std::nullopt;
            if (change == DeviceChange::Arrival)
                arrived = true;
            else if (change == DeviceChange::RemoveComplete)
                removed = true;
        }
        report(removed, arrived);
    }
}

std::set<std::string> LinuxDeviceNotifier::block_device_names() const {
    std::set<std::string> names;
    for (const auto& d : linux_sysfs::scan_block_devices(options_.sysfs))
        names.insert(d.name);
    return names;
}

void LinuxDeviceNotifier::watch_sysfs(std::set<std::string> known) {
    // At least 1 ms: 0 would make the loop spin, and a negative value would make poll() wait
    // without end.
    const int interval = int(std::max<std::chrono::milliseconds::rep>(1, options_.poll_interval.count()));
    while (watcher_.running()) {
        pollfd wake{watcher_.wake_fd(), POLLIN, 0};
        if (::poll(&wake, 1, interval) < 0 && errno != EINTR)
            break;
        if (!watcher_.running())
            break;
        std::set<std::string> now = block_device_names();
        // Going from {sda, sdb} to {sda, sdc} sets both flags: sdb is gone and sdc is new.
        bool removed = std::any_of(known.begin(), known.end(), [&](const auto& n) { return !now.count(n); });
        bool arrived = std::any_of(now.begin(), now.end(), [&](const auto& n) { return !known.count(n); });
        known = std::move(now);
        report(removed, arrived);
    }
}

}  // namespace hvx::platform
