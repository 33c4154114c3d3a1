/*
 * Owns a Win32 handle and closes it on destruction or replacement; a move hands it over and leaves
 * the source empty, so that a single object closes it.
 */
#pragma once
// An owned system handle, closed once.

#include <utility>
#include <windows.h>

namespace hvx::platform::windows {

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // The held handle is closed before h is taken, so h must not be the one already held.
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (valid())
            ::CloseHandle(h_);
        h_ = h;
    }
    // Both values count as empty, since CreateFileW reports failure with INVALID_HANDLE_VALUE and
    // other calls with null.
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

}  // namespace hvx::platform::windows
