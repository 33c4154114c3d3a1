/*
 * Turns the desktop's open-on-mount setting off for the object's lifetime; Register only arms the
 * per-path answers and leaves that setting alone.
 */
#include "updater/app/kv_autoplay.h"

#include "platform/updater_services.h"

namespace hvx::updater {

CQueryCancelAutoplay::CQueryCancelAutoplay(platform::UpdaterServices& services) : services_(services) {
    saved_ = services_.read_autoplay_open();
    if (saved_ && *saved_)
        services_.write_autoplay_open(false);
}

CQueryCancelAutoplay::~CQueryCancelAutoplay() {
    // Nothing read means nothing written at either end.
    if (saved_)
        services_.write_autoplay_open(*saved_);
}

int CQueryCancelAutoplay::Register(const std::string& filter) {
    // An empty argument keeps any earlier filter.
    if (!filter.empty())
        filter_ = filter;
    registered_ = true;
    return 0;
}

bool CQueryCancelAutoplay::AllowAutoPlay(const std::string& path) const {
    if (!registered_)
        return true;
    return path.find(filter_) == std::string::npos;
}

}  // namespace hvx::updater
