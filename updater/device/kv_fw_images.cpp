/*
 * Hands out firmware images from a map keyed by drive-table index and language, so equal requests
 * share one object. Each Load describes the source as it stands now, compares that with the
 * description stored beside the kept image, and then returns the kept one or builds a new
 * component. The mutex stays held while an image is read, so a second caller waits instead of
 * reading the same image at the same time.
 */
#include "updater/device/kv_fw_images.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_fw_component.h"
#include "updater/app/kv_updater.h"

#include <new>
#include <system_error>

namespace hvx::updater {

KvFwImages::KvFwImages() = default;
KvFwImages::~KvFwImages() = default;

bool KvFwImages::Describe(CKvUpdater* updater, std::uint8_t index, Source& out) {
    CKvConfigInfo* config = updater->Config();
    if (!config || config->FileNameOf(index, out.fileName) != 0)
        return false;
    out.filesFirst = config->FilesFirst() != 0;
    // Without files first, or without a name, size and time keep their defaults: there is no file
    // to compare.
    if (!out.filesFirst || out.fileName.empty())
        return true;
    std::error_code error;
    out.fromFile = std::filesystem::is_regular_file(out.fileName, error) && !error;
    if (out.fromFile)
        out.size = std::filesystem::file_size(out.fileName, error);
    // A successful last_write_time would reset the shared error code, so a failed file_size has to
    // stop here to reach the return.
    if (out.fromFile && !error)
        out.time = std::filesystem::last_write_time(out.fileName, error);
    // A file that cannot be described is never matched: it is read again.
    return !error;
}

std::shared_ptr<const CKvFwComponent> KvFwImages::Load(CKvUpdater* updater, std::uint8_t index,
                                                       std::uint16_t language) {
    std::lock_guard lock(mutex_);
    Source now;
    const bool described = Describe(updater, index, now);
    const auto key = std::make_pair(index, language);
    if (auto it = kept_.find(key); it != kept_.end()) {
        const Source& was = it->second.source;
        const CKvFwComponent& image = *it->second.image;
        // A bound-in image stays valid while no file takes its place.
        if (described && now.fileName == was.fileName && now.filesFirst == was.filesFirst &&
            now.fromFile == image.FromFile() && (!now.fromFile || (now.size == was.size && now.time == was.time))) {
            // Loading a full-header image also sets the configuration's
            // header flags; a shared image does it again.
            image.ApplyHeaderFlags();
            return it->second.image;
        }
        // Drops only the map's reference; drives that still hold the old image keep it alive.
        kept_.erase(it);
    }
    std::shared_ptr<const CKvFwComponent> image(new (std::nothrow) CKvFwComponent(updater, index, language));
    ++loads_;
    // The description was taken before the read, so a file whose size or time changed meanwhile
    // fails the match on the next call.
    if (image && image->GetLastError() == 0 && described)
        kept_[key] = Kept{now, image};
    return image;
}

int KvFwImages::LoadCount() const {
    std::lock_guard lock(mutex_);
    return loads_;
}

}  // namespace hvx::updater
