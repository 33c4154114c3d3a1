/*
 * Unmounts a block device with one blocking D-Bus call to udisks2, made through GIO functions
 * looked up by name. The function table is built on the first unmount and shared by later ones,
 * and no pointer in it is called until usable() has passed. A failed call leaves a GError; its
 * text is copied, the error freed, and the text searched for D-Bus error names to choose the errno
 * value returned.
 */
#include "platform/linux/linux_udisks.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>

namespace hvx::platform::linux_udisks {

namespace {

// GLib's GError, whose layout is part of GLib's stable ABI.
struct GErrorView {
    std::uint32_t domain;
    int code;
    char* message;
};

constexpr int kSystemBus = 1;                      // G_BUS_TYPE_SYSTEM
constexpr int kAllowInteractiveAuthorization = 2;  // G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION
// Unmounting writes back what the cache holds: a slow card takes its time.
constexpr int kUnmountTimeoutMs = 120000;

class Gio {
public:
    Gio() {
        library_ = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library_)
            return;
        auto sym = [this](const char* name) { return ::dlsym(library_, name); };
        bus_get_sync = reinterpret_cast<void* (*)(int, void*, GErrorView**)>(sym("g_bus_get_sync"));
        call_sync = reinterpret_cast<void* (*)(void*, const char*, const char*, const char*, const char*, void*,
                                               const void*, int, int, void*, GErrorView**)>(
            sym("g_dbus_connection_call_sync"));
        variant_new = reinterpret_cast<void* (*)(const char*, ...)>(sym("g_variant_new"));
        variant_unref = reinterpret_cast<void (*)(void*)>(sym("g_variant_unref"));
        error_free = reinterpret_cast<void (*)(GErrorView*)>(sym("g_error_free"));
        object_unref = reinterpret_cast<void (*)(void*)>(sym("g_object_unref"));
    }
    // The library stays loaded: GIO registers types that cannot be unloaded.
    bool usable() const {
        // One missing symbol makes the whole library count as absent, so unmount never calls a
        // null pointer.
        return library_ && bus_get_sync && call_sync && variant_new && variant_unref && error_free && object_unref;
    }

    void* (*bus_get_sync)(int, void*, GErrorView**) = nullptr;
    void* (*call_sync)(void*, const char*, const char*, const char*, const char*, void*, const void*, int, int, void*,
                       GErrorView**) = nullptr;
    void* (*variant_new)(const char*, ...) = nullptr;
    void (*variant_unref)(void*) = nullptr;
    void (*error_free)(GErrorView*) = nullptr;
    void (*object_unref)(void*) = nullptr;

private:
    void* library_ = nullptr;
};

// The message of `error`, freed.
std::string take_message(Gio& gio, GErrorView* error) {
    // The copy has to come before error_free, which releases the message. A null error or message
    // gives an empty text.
    std::string text = error && error->message ? error->message : "";
    if (error)
        gio.error_free(error);
    return text;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

std::string block_object_path(const std::string& name) {
    std::string path = "/org/freedesktop/UDisks2/block_devices/";
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            path += char(c);
        } else {
            // Underscore, two hex digits and the terminator fill the four bytes exactly: "dm-0"
            // becomes "dm_2d0". An underscore in the name is itself escaped, as "_5f".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "_%02x", c);
            path += escaped;
        }
    }
    return path;
}

int unmount(const std::string& name, std::string* detail) {
    static Gio gio;
    auto fail = [&](int error, std::string text) {
        if (detail)
            *detail = std::move(text);
        return error;
    };
    if (!gio.usable())
        return fail(ENOSYS, "GIO (libgio-2.0.so.0) is not installed");
    GErrorView* error = nullptr;
    void* bus = gio.bus_get_sync(kSystemBus, nullptr, &error);
    if (!bus)
        return fail(ENOSYS, "no system bus: " + take_message(gio, error));
    // Unmount(a{sv} options): no options; a NULL builder is the empty array.
    void* options = gio.variant_new("(a{sv})", nullptr);
    // The options variant starts with a floating reference that this call takes over, so it is not
    // released here. The call blocks for up to two minutes, including any time the user spends on
    // a polkit prompt.
    void* reply = gio.call_sync(bus, "org.freedesktop.UDisks2", block_object_path(name).c_str(),
                                "org.freedesktop.UDisks2.Filesystem", "Unmount", options, nullptr,
                                kAllowInteractiveAuthorization, kUnmountTimeoutMs, nullptr, &error);
    gio.object_unref(bus);
    if (reply) {
        gio.variant_unref(reply);
        return 0;
    }
    const std::string text = take_message(gio, error);
    // GIO puts the remote error's name into the message, which is why a text search works. A
    // volume that is already unmounted is in the state asked for and counts as success.
    if (contains(text, "org.freedesktop.UDisks2.Error.NotMounted"))
        return 0;
    if (contains(text, "NotAuthorized") || contains(text, "AccessDenied"))
        return fail(EPERM, text);
    // Here udisks, the device's object or its Filesystem interface is absent, so this route cannot
    // serve the device.
    if (contains(text, "ServiceUnknown") || contains(text, "UnknownObject") || contains(text, "UnknownMethod"))
        return fail(ENOSYS, text);
    return fail(EIO, text);
}

}  // namespace hvx::platform::linux_udisks
