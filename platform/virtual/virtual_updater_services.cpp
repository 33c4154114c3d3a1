// Virtual backend of the updater services: every answer is chosen by the
// environment or by a test; the instance lock is the shared lock-file rule in
// the simulator folder, so separate processes see each other.

#include "platform/updater_services.h"

#include "simulator/player_modes.h"
#include "simulator/sim_folder.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

namespace hvx::platform {

namespace {

// Returns the fallback when the variable is unset, empty or not a number to its last character:
// "12x" stops at the x and is rejected. With base 16, "409" and "0x409" both give 1033.
int env_int(const char* name, int fallback, int base = 10) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    char* end = nullptr;
    long parsed = std::strtol(value, &end, base);
    return *end ? fallback : static_cast<int>(parsed);
}

// Holds the simulated answers behind one mutex. The constructor takes the starting values from the
// environment and the setters replace them later, while device_reach reads its own variables again
// on each call.
class VirtualUpdaterServicesImpl : public VirtualUpdaterServices {
    // Runs f under the mutex and returns its result by value, so the copy is finished before the
    // lock is released. The mutex is not recursive: f must not call another method that locks.
    template <typename F>
    auto locked(F f) const {
        std::lock_guard lock(mutex_);
        return f();
    }

public:
    explicit VirtualUpdaterServicesImpl(std::string folder)
        : folder_(std::move(folder)),
          os_class_(env_int("HVX_SIM_OS_CLASS", 9)),
          admin_(env_int("HVX_SIM_ADMIN", 1) != 0),
          language_(static_cast<std::uint16_t>(env_int("HVX_SIM_LANGID", 0x0409, 16))) {
        // Unset or negative leaves the setting absent, 0 makes it false and a positive number
        // makes it true.
        if (int open = env_int("HVX_SIM_AUTOPLAY_OPEN", -1); open >= 0)
            autoplay_open_ = open != 0;
    }

    std::string name() const override { return "virtual"; }
    int os_class() override { return locked([&] { return os_class_; }); }
    bool is_user_admin() override { return locked([&] { return admin_; }); }
    // The Linux decision over the chosen facts; the rule, when there, gives
    // every player on the bus to the seat's user.
    DeviceReach device_reach(const std::string& program) override {
        DeviceReachFacts facts;
        // Takes the mutex inside is_user_admin, so this method must not itself run within
        // locked().
        facts.raw_io = is_user_admin();
        facts.rule_installed = env_int("HVX_SIM_UDEV_RULE", 0) != 0;
        facts.on_seat = env_int("HVX_SIM_SEAT", 1) != 0;
        // Counts the players on the bus at the time of the call. Those in recovery, HID or MTP
        // mode are left out.
        for (const sim::DeviceDescription& d : sim::SimFolder(folder_).on_bus())
            if (d.kind == "player" && sim::player_mode(d) != sim::PlayerMode::Recovery &&
                sim::player_mode(d) != sim::PlayerMode::Hid && sim::player_mode(d) != sim::PlayerMode::Mtp)
                ++facts.players;
        // All or none: with three players, rule and seat together give 3, and lacking either gives
        // 0. By default the rule is absent and the seat present, so the result is 0 until the rule
        // variable is set.
        facts.players_reachable = facts.rule_installed && facts.on_seat ? facts.players : 0;
        return decide_device_reach(facts, program);
    }
    std::uint16_t user_default_language() override { return locked([&] { return language_; }); }
    // Virtual errors are C library codes on every system.
    std::string os_error_text(int error) override { return std::generic_category().message(error); }

    InstanceResult acquire_instance(const std::string& name, std::unique_ptr<InstanceLock>& lock,
                                    int& os_error) override {
        return acquire_file_instance_lock(folder_, name, lock, os_error);
    }
    bool ask_instance_to_front(const std::string& name) override {
        return ask_file_instance_to_front(folder_, name);
    }

    std::optional<bool> read_autoplay_open() override { return locked([&] { return autoplay_open_; }); }
    bool write_autoplay_open(bool open) override {
        return locked([&] {
            // Writing only changes a setting that exists. While it is absent the call fails and
            // creates nothing; set_autoplay_open can bring it into being.
            if (!autoplay_open_)
                return false;
            autoplay_open_ = open;
            return true;
        });
    }

    bool close_windows_titled(const std::string& title) override {
        // Erasing by key removes every window with that title. After two were opened under one
        // title, the first call returns true and the next returns false.
        return locked([&] { return windows_.erase(title) > 0; });
    }
    std::optional<std::string> unsafe_removal_notice_title() override {
        return locked([&] { return removal_title_; });
    }

    void set_os_class(int os_class) override { locked([&] { os_class_ = os_class; }); }
    void set_admin(bool admin) override { locked([&] { admin_ = admin; }); }
    void set_user_language(std::uint16_t language) override { locked([&] { language_ = language; }); }
    void set_autoplay_open(std::optional<bool> open) override { locked([&] { autoplay_open_ = open; }); }
    std::optional<bool> autoplay_open() const override { return locked([&] { return autoplay_open_; }); }
    void open_foreign_window(const std::string& title) override { locked([&] { windows_.insert(title); }); }
    bool foreign_window_open(const std::string& title) const override {
        return locked([&] { return windows_.count(title) > 0; });
    }
    void set_unsafe_removal_notice_title(std::optional<std::string> title) override {
        locked([&] { removal_title_ = std::move(title); });
    }

private:
    mutable std::mutex mutex_;
    // Not changed after construction, which is why it is read without the mutex.
    std::string folder_;
    int os_class_;
    bool admin_;
    std::uint16_t language_;
    // Three states: nullopt means there is no such setting, which differs from a setting that is
    // false.
    std::optional<bool> autoplay_open_;
    std::multiset<std::string> windows_;
    std::optional<std::string> removal_title_;
};

}  // namespace

// The environment is read during this call, so variables for the system class, admin right,
// language and autoplay must be set before it.
std::unique_ptr<VirtualUpdaterServices> make_virtual_updater_services(const std::string& folder) {
    return std::make_unique<VirtualUpdaterServicesImpl>(folder);
}

}  // namespace hvx::platform
