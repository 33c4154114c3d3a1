#pragma once
// Waiting for a folder's entries to change. The virtual bus learns of plugs
// and unplugs (device files created, replaced or removed) from the system's
// own change notification, so it reacts at once rather than on its next look.

#include <chrono>
#include <filesystem>
#include <memory>

namespace hvx::platform {

class FolderWatch {
public:
    virtual ~FolderWatch() = default;
    // Returns once an entry of the folder was created, removed, renamed or
    // written, once wake() was called, or after `timeout`, whichever comes
    // first. A wait may also end for nothing: the caller looks at the folder.
    virtual void wait(std::chrono::milliseconds timeout) = 0;
    // From any thread: the current wait, or else the next one, returns at once.
    virtual void wake() = 0;
};

// Never null: a folder the system cannot watch still gives a watch whose
// waits end on wake() or their timeout. Each backend defines it.
std::unique_ptr<FolderWatch> watch_folder(const std::filesystem::path& folder);

}  // namespace hvx::platform
