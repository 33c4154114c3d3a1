#pragma once
// Autoplay rejection: while the program runs, the desktop must not open the
// player's drives as they appear. Construction turns the desktop's
// "open media on mount" setting off when it was on; destruction puts back the
// value that was read. AllowAutoPlay answers per path for desktops that ask.

#include <optional>
#include <string>

namespace hvx::platform {
class UpdaterServices;
}

namespace hvx::updater {

class CQueryCancelAutoplay {
public:
    explicit CQueryCancelAutoplay(platform::UpdaterServices& services);
    ~CQueryCancelAutoplay();
    CQueryCancelAutoplay(const CQueryCancelAutoplay&) = delete;
    CQueryCancelAutoplay& operator=(const CQueryCancelAutoplay&) = delete;

    // Keeps the filter (empty: every path) and starts answering; 0.
    int Register(const std::string& filter = {});
    bool IsRegistered() const { return registered_; }
    // False ("cancel") for a path containing the filter while registered.
    bool AllowAutoPlay(const std::string& path) const;
    // The setting as it was read at construction (nullopt: none was read).
    std::optional<bool> SavedValue() const { return saved_; }

private:
    platform::UpdaterServices& services_;
    std::string filter_;
    bool registered_ = false;
    std::optional<bool> saved_;
};

}  // namespace hvx::updater
