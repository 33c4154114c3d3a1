#pragma once
// Operating-system services of the firmware updater: the operating-system
// class, the administrator check, the single-instance lock with its "come to
// the front" request, the desktop's autoplay setting and the closing of
// system pop-ups. One backend per process: the virtual one when HVX_SIM is
// set (tests choose every answer), the Linux one otherwise.

#include "platform/device_reach.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace hvx::platform {

// Held for the program's life by the first instance; releasing it lets the
// next instance start.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // Called on a service thread when a later instance asks this one to come
    // to the front; returns whether a window will be raised.
    virtual void set_raise_handler(std::function<bool()> handler) = 0;
};

enum class InstanceResult { First, AlreadyRunning, Failed };

class UpdaterServices {
public:
    virtual ~UpdaterServices() = default;
    virtual std::string name() const = 0;

    // 2 to 9 for the supported system generations, 10 for an unsupported one.
    virtual int os_class() = 0;
    // Whether the process may send raw device commands.
    virtual bool is_user_admin() = 0;
    // Whether this user can reach a player for an update, and what to do when
    // not (`program`: the program's name, for the advice). The start-up check.
    virtual DeviceReach device_reach(const std::string& program) = 0;
    // The user's interface language as a 16-bit language id (0x0409 English).
    virtual std::uint16_t user_default_language() = 0;
    // The system's text for an error number.
    virtual std::string os_error_text(int error) = 0;

    // Takes the named single-instance lock. `lock` receives it on First;
    // `os_error` receives the system error on Failed.
    virtual InstanceResult acquire_instance(const std::string& name, std::unique_ptr<InstanceLock>& lock,
                                            int& os_error) = 0;
    // Asks the instance holding `name` to come to the front; true when it will.
    virtual bool ask_instance_to_front(const std::string& name) = 0;

    // The desktop's "open media when it is mounted" setting: nullopt when the
    // desktop has none (then nothing is changed or restored).
    virtual std::optional<bool> read_autoplay_open() = 0;
    virtual bool write_autoplay_open(bool open) = 0;

    // Closes the top-level windows of other programs titled `title`; true
    // when one was closed. Backends without such windows do nothing.
    virtual bool close_windows_titled(const std::string& title) = 0;
    // Title of the system's "unsafe removal" notice, when the system has one.
    virtual std::optional<std::string> unsafe_removal_notice_title() = 0;
};

// The virtual backend, with the answers tests choose. Initial values come
// from HVX_SIM_OS_CLASS (default 9), HVX_SIM_ADMIN (default 1),
// HVX_SIM_LANGID (hexadecimal, default 0409) and HVX_SIM_AUTOPLAY_OPEN
// (0 or 1; absent: the desktop has no such setting). device_reach() decides
// as the Linux backend does, over HVX_SIM_ADMIN (root), HVX_SIM_UDEV_RULE
// (default 0: no rule) and HVX_SIM_SEAT (default 1), the rule giving every
// player on the bus to the seat's user.
class VirtualUpdaterServices : public UpdaterServices {
public:
    virtual void set_os_class(int os_class) = 0;
    virtual void set_admin(bool admin) = 0;
    virtual void set_user_language(std::uint16_t language) = 0;
    virtual void set_autoplay_open(std::optional<bool> open) = 0;
    virtual std::optional<bool> autoplay_open() const = 0;
    // Windows of "other programs" that close_windows_titled may close.
    virtual void open_foreign_window(const std::string& title) = 0;
    virtual bool foreign_window_open(const std::string& title) const = 0;
    virtual void set_unsafe_removal_notice_title(std::optional<std::string> title) = 0;
};

// The process-wide backend, created on first use.
UpdaterServices& updater_services();
// Replaces the process-wide backend (tests). Returns the previous one.
std::unique_ptr<UpdaterServices> install_updater_services(std::unique_ptr<UpdaterServices> services);

std::unique_ptr<UpdaterServices> make_linux_updater_services();
std::unique_ptr<VirtualUpdaterServices> make_virtual_updater_services(const std::string& folder);
std::unique_ptr<UpdaterServices> make_updater_services_from_environment();

// The lock-file instance rule both backends share: a lock on
// "<folder>/<name>.lock" and a local socket "<folder>/<name>.sock" on which
// the first instance listens for "come to the front" requests. Characters of
// `name` other than letters, digits, '.', '_' and '-' become '_'.
InstanceResult acquire_file_instance_lock(const std::string& folder, const std::string& name,
                                          std::unique_ptr<InstanceLock>& lock, int& os_error);
bool ask_file_instance_to_front(const std::string& folder, const std::string& name);

}  // namespace hvx::platform
