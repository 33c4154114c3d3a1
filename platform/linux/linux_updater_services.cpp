// Linux backend of the updater services, and the lock-file instance rule the
// virtual backend shares.

#include "platform/updater_services.h"

#include "platform/linux/linux_drive_view.h"
#include "platform/linux/linux_sg_node.h"
#include "platform/linux/linux_sysfs.h"
#include "platform/linux/linux_udev_rule.h"
#include "platform/linux/linux_usb_parent.h"
#include "platform/safe_file_name.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace hvx::platform {

namespace {

// The players' USB vendor id, as the udev rule matches it.
constexpr std::uint16_t kPlayerUsbVendor = 0x2A7B;

// Fills in a Unix socket address, or returns false when the path and its terminating NUL do not
// fit. sun_path has 108 bytes on Linux, so 107 characters is the longest path accepted.
bool make_socket_address(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Held by the first instance: keeps the locked descriptor open and runs a thread that answers
// requests to come to the front. A later instance connects, sends 'R' and reads back '1' or '0'.
// The socket is an extra; when it cannot be set up, the lock is held all the same.
class FileInstanceLock : public InstanceLock {
public:
    FileInstanceLock(int lock_fd, std::string socket_path) : lock_fd_(lock_fd), socket_path_(std::move(socket_path)) {
        start_listening();
    }

    ~FileInstanceLock() override {
        // The listener sleeps in poll with no timeout, so a byte through the pipe wakes it. It
        // must be joined before the descriptors it uses are closed, and a raise handler still
        // running is waited for.
        if (listener_.joinable()) {
            char stop = 'S';
            [[maybe_unused]] auto written = ::write(wake_[1], &stop, 1);
            listener_.join();
        }
        // The socket file goes while the lock is still held. Once lock_fd_ is closed a new
        // instance may bind the same path, and a later unlink would remove its socket.
        if (listen_fd_ >= 0) {
            ::close(listen_fd_);
            ::unlink(socket_path_.c_str());
        }
        for (int fd : wake_)
            if (fd >= 0)
                ::close(fd);
        ::close(lock_fd_);
    }

    // May be called at any time, from another thread than the listener's. A request already being
    // served can still run the previous handler after this returns.
    void set_raise_handler(std::function<bool()> handler) override {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

private:
    void start_listening() {
        sockaddr_un address;
        if (!make_socket_address(socket_path_, address))
            return;  // too long a path: the lock still works, nobody can ask us forward
        ::unlink(socket_path_.c_str());  // left over by an instance that was killed
        listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listen_fd_ < 0)
            return;
        if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_fd_, 4) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
            ::close(listen_fd_);
            // The destructor goes by this value; a stale number could by then belong to another
            // open file.
            listen_fd_ = -1;
            return;
        }
        listener_ = std::thread([this] { listen_loop(); });
    }

    // Serves one client at a time, until the wake pipe becomes readable or poll fails for a reason
    // other than a signal.
    void listen_loop() {
        for (;;) {
            pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Tested before the socket, so waiting clients cannot hold up the shutdown.
            if (fds[1].revents)
                return;
            if (!(fds[0].revents & POLLIN))
                continue;
            int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            serve(client);
            ::close(client);
        }
    }

    void serve(int client) {
        pollfd fd{client, POLLIN, 0};
        char request = 0;
        // A client that connects and stays silent blocks the only listener thread, hence the limit
        // of one second. Anything but 'R' is dropped without an answer, which the asking side
        // reads as not raised.
        if (::poll(&fd, 1, 1000) <= 0 || ::read(client, &request, 1) != 1 || request != 'R')
            return;
        std::function<bool()> handler;
        {
            // The handler is copied under the mutex and run outside it, so a slow handler does not
            // block set_raise_handler and may even call it itself.
            std::lock_guard lock(mutex_);
            handler = handler_;
        }
        // Until a handler is set the answer is '0'.
        char answer = handler && handler() ? '1' : '0';
        // The client may have given up and closed its end; without MSG_NOSIGNAL the write would
        // then raise SIGPIPE and could end the process.
        [[maybe_unused]] auto written = ::send(client, &answer, 1, MSG_NOSIGNAL);
    }

    int lock_fd_;
    std::string socket_path_;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread listener_;
    std::mutex mutex_;
    std::function<bool()> handler_;
};

// The per-user folder for the lock: the runtime folder, else a private
// folder in /tmp that must be a real directory owned by this user.
std::string runtime_folder() {
    // A variable that is set but does not name an existing directory is passed over in favour of
    // the /tmp folder.
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) {
        struct stat info {};
        if (::stat(dir, &info) == 0 && S_ISDIR(info.st_mode))
            return dir;
    }
    // The user id in the name keeps users apart in the shared /tmp. The result of mkdir is not
    // needed: the folder usually exists from an earlier run, and the check that follows covers
    // both cases.
    std::string dir = "/tmp/hvx-updater-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    // lstat does not follow a symbolic link, so a link under this name fails the directory test,
    // and a folder made by another user fails the owner test. The empty string tells callers that
    // there is no usable folder.
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return {};
    return dir;
}

// The GNOME "open media on mount" key, reached through GIO when the library
// and the schema are present. Loaded at run time so that neither is needed to
// build or to run.
class GnomeAutoplaySetting {
public:
    // settings_ is set only after every symbol, the schema and the key have been found, so read
    // and write need to test nothing else.
    GnomeAutoplaySetting() {
        library_ = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library_)
            return;
        auto sym = [this](const char* name) { return ::dlsym(library_, name); };
        source_default_ = reinterpret_cast<void* (*)()>(sym("g_settings_schema_source_get_default"));
        source_lookup_ = reinterpret_cast<void* (*)(void*, const char*, int)>(sym("g_settings_schema_source_lookup"));
        schema_has_key_ = reinterpret_cast<int (*)(void*, const char*)>(sym("g_settings_schema_has_key"));
        schema_unref_ = reinterpret_cast<void (*)(void*)>(sym("g_settings_schema_unref"));
        settings_new_ = reinterpret_cast<void* (*)(const char*)>(sym("g_settings_new"));
        get_boolean_ = reinterpret_cast<int (*)(void*, const char*)>(sym("g_settings_get_boolean"));
        set_boolean_ = reinterpret_cast<int (*)(void*, const char*, int)>(sym("g_settings_set_boolean"));
        sync_ = reinterpret_cast<void (*)()>(sym("g_settings_sync"));
        object_unref_ = reinterpret_cast<void (*)(void*)>(sym("g_object_unref"));
        if (!source_default_ || !source_lookup_ || !schema_has_key_ || !schema_unref_ || !settings_new_ ||
            !get_boolean_ || !set_boolean_ || !sync_ || !object_unref_)
            return;
        void* source = source_default_();
        // g_settings_new ends the process when the schema is not installed, and so does reading a
        // key it lacks; both are therefore looked up first. The 1 extends the search to the parent
        // schema sources.
        void* schema = source ? source_lookup_(source, kSchema, 1) : nullptr;
        if (!schema)
            return;
        bool has_key = schema_has_key_(schema, kKey) != 0;
        schema_unref_(schema);
        if (has_key)
            settings_ = settings_new_(kSchema);
    }
    ~GnomeAutoplaySetting() {
        if (settings_)
            object_unref_(settings_);
        // The library stays loaded: GIO registers types that cannot be unloaded.
    }

    std::optional<bool> read() {
        if (!settings_)
            return std::nullopt;
        return get_boolean_(settings_, kKey) != 0;
    }
    bool write(bool value) {
        if (!settings_ || !set_boolean_(settings_, kKey, value ? 1 : 0))
            return false;
        // GSettings only queues a write, so without this a program that exits soon afterwards
        // could lose the change.
        sync_();
        return true;
    }

private:
    static constexpr const char* kSchema = "org.gnome.desktop.media-handling";
    static constexpr const char* kKey = "automount-open";
    void* library_ = nullptr;
    void* settings_ = nullptr;
    void* (*source_default_)() = nullptr;
    void* (*source_lookup_)(void*, const char*, int) = nullptr;
    int (*schema_has_key_)(void*, const char*) = nullptr;
    void (*schema_unref_)(void*) = nullptr;
    void* (*settings_new_)(const char*) = nullptr;
    int (*get_boolean_)(void*, const char*) = nullptr;
    int (*set_boolean_)(void*, const char*, int) = nullptr;
    void (*sync_)() = nullptr;
    void (*object_unref_)(void*) = nullptr;
};

// Gives the Windows language id for a locale: the primary language in the low ten bits, the
// sublanguage above them. "de_DE.UTF-8" is cut to "de" and "DE", and 1 << 10 | 0x07 gives 0x0407.
// A language missing from the table falls back to US English, 0x0409.
std::uint16_t language_from_locale(std::string locale) {
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0)
        return 0x0409;
    std::string language = locale.substr(0, locale.find_first_of("_.@"));
    std::string country;
    if (auto underscore = locale.find('_'); underscore != std::string::npos)
        country = locale.substr(underscore + 1, 2);
    struct Known {
        const char* code;
        std::uint16_t primary;
    };
    static const Known known[] = {{"en", 0x09}, {"es", 0x0A}, {"de", 0x07}, {"fr", 0x0C},
                                  {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"zh", 0x04}};
    for (const auto& k : known) {
        if (language != k.code)
            continue;
        // Spanish has one neutral table (0x000A) for every country.
        std::uint16_t sub = k.primary == 0x0A ? 0 : 1;
        // Mainland China and Singapore use simplified characters: "zh_CN" gives 0x0804, while
        // "zh_TW" keeps sublanguage 1 and gives 0x0404.
        if (k.primary == 0x04 && (country == "CN" || country == "SG"))
            sub = 2;
        // "en_GB" gives 0x0809; every other English locale is treated as US English.
        if (k.primary == 0x09 && country == "GB")
            sub = 2;
        return static_cast<std::uint16_t>((sub << 10) | k.primary);
    }
    return 0x0409;
}

class LinuxUpdaterServices : public UpdaterServices {
public:
    std::string name() const override { return "linux"; }
    int os_class() override { return 9; }

    // The facts of the start-up decision: root or the capability, the rule,
    // the seat, and which players' sg nodes this user opens read-write.
    DeviceReach device_reach(const std::string& program) override {
        DeviceReachFacts facts;
        facts.raw_io = is_user_admin();
        std::string where;
        facts.rule_installed = linux_udev::find_player_rule(where);
        // pam_systemd names the seat of a local session; a remote one has none.
        const char* seat = std::getenv("XDG_SEAT");
        facts.on_seat = seat && *seat;
        const LinuxSystemPaths paths;
        for (const linux_sysfs::BlockDevice& disk : linux_sysfs::scan_block_devices(paths.sysfs)) {
            // Disks without a USB ancestor or with another vendor id are not players and enter
            // neither count.
            const auto usb = linux_sysfs::usb_identity_of(paths.sysfs, disk.name);
            if (!usb || usb->vendor_id != kPlayerUsbVendor)
                continue;
            ++facts.players;
            // The open itself is the test of access, so the descriptor is closed at once and no
            // command is sent.
            if (int fd = linux_sysfs::open_sg_node(paths.sysfs, paths.dev, disk.name); fd >= 0) {
                ::close(fd);
                ++facts.players_reachable;
            }
        }
        return decide_device_reach(facts, program);
    }

    // Root, or the raw-I/O capability that vendor SCSI commands need.
    bool is_user_admin() override {
        if (::geteuid() == 0)
            return true;
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("CapEff:", 0) != 0)
                continue;
            // The value is a hexadecimal mask; strtoull skips the tab that follows the seven
            // characters of "CapEff:". A mask of 0x20000 has just bit 17 set and gives true.
            unsigned long long caps = std::strtoull(line.c_str() + 7, nullptr, 16);
            constexpr int kCapSysRawio = 17;
            return (caps >> kCapSysRawio) & 1;
        }
        return false;
    }

    std::uint16_t user_default_language() override {
        // This is the order in which the C library ranks these variables for messages. The first
        // one that is not empty decides, even when its language is unknown and ends up as US
        // English.
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
            if (const char* value = std::getenv(var); value && *value)
                return language_from_locale(value);
        return 0x0409;
    }

    std::string os_error_text(int error) override {
        char buffer[256];
        // The GNU strerror_r returns the address of the text, which may be a constant string and
        // not buffer, so the return value has to be used.
        return ::strerror_r(error, buffer, sizeof buffer);
    }

    InstanceResult acquire_instance(const std::string& name, std::unique_ptr<InstanceLock>& lock,
                                    int& os_error) override {
        std::string folder = runtime_folder();
        if (folder.empty()) {
            // runtime_folder reports no errno of its own, so one is supplied for the caller's
            // message.
            os_error = EACCES;
            return InstanceResult::Failed;
        }
        return acquire_file_instance_lock(folder, name, lock, os_error);
    }

    bool ask_instance_to_front(const std::string& name) override {
        std::string folder = runtime_folder();
        return !folder.empty() && ask_file_instance_to_front(folder, name);
    }

    // The autoplay setting belongs to a desktop session: a run without a
    // display neither reads nor changes it (nor starts a settings bus for it).
    std::optional<bool> read_autoplay_open() override {
        if (!has_display())
            return std::nullopt;
        return autoplay().read();
    }
    bool write_autoplay_open(bool open) override { return has_display() && autoplay().write(open); }

    // Other programs' windows are theirs: the pop-ups these closers deal with
    // do not exist on Linux desktops.
    bool close_windows_titled(const std::string&) override { return false; }
    std::optional<std::string> unsafe_removal_notice_title() override { return std::nullopt; }

private:
    static bool has_display() {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
            if (const char* value = std::getenv(name); value && *value)
                return true;
        return false;
    }
    // Created on first use: reaching the desktop settings may start a bus connection.
    GnomeAutoplaySetting& autoplay() {
        // call_once lets concurrent first calls build a single object, and the later ones wait
        // until it is ready.
        std::call_once(autoplay_once_, [this] { autoplay_ = std::make_unique<GnomeAutoplaySetting>(); });
        return *autoplay_;
    }
    std::once_flag autoplay_once_;
    std::unique_ptr<GnomeAutoplaySetting> autoplay_;
};

}  // namespace

// The running instance is marked by the flock and not by the file's existence, so the lock file
// can stay behind: the kernel drops the lock when its process ends, even by a crash. os_error is
// written only with Failed.
InstanceResult acquire_file_instance_lock(const std::string& folder, const std::string& name,
                                          std::unique_ptr<InstanceLock>& lock, int& os_error) {
    std::string base = folder + "/" + safe_file_name(name);
    int fd = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        os_error = errno;
        return InstanceResult::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may change errno, so it is saved first. EWOULDBLOCK means that another open
        // descriptor holds the lock, which is an answer and not a failure.
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return InstanceResult::AlreadyRunning;
        os_error = error;
        return InstanceResult::Failed;
    }
    // From here the lock object owns fd; the instance stays the first one for as long as the
    // caller keeps it.
    lock = std::make_unique<FileInstanceLock>(fd, base + ".sock");
    return InstanceResult::First;
}

// The asking side of the exchange that FileInstanceLock::serve answers. Both sides must build the
// same socket path, so folder and name have to match those given to acquire_file_instance_lock.
bool ask_file_instance_to_front(const std::string& folder, const std::string& name) {
    sockaddr_un address;
    if (!make_socket_address(folder + "/" + safe_file_name(name) + ".sock", address))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool raised = false;
    char request = 'R', answer = 0;
    // connect also fails when a killed instance left its socket file behind, since nobody listens
    // on it.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, &request, 1, MSG_NOSIGNAL) == 1) {
        pollfd wait{fd, POLLIN, 0};
        // A handler that takes longer than three seconds counts as not raised here, though it may
        // still finish in the other process.
        raised = ::poll(&wait, 1, 3000) > 0 && ::read(fd, &answer, 1) == 1 && answer == '1';
    }
    ::close(fd);
    return raised;
}

std::unique_ptr<UpdaterServices> make_linux_updater_services() {
    return std::make_unique<LinuxUpdaterServices>();
}

}  // namespace hvx::platform
