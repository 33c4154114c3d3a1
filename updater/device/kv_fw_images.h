#pragma once
// The firmware images of one updater, loaded once and shared by every drive
// object that asks for the same drive-table entry. The search opens the
// player several times and each open binds a fresh set of drives; without
// this each open would read every image again.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace hvx::updater {

class CKvFwComponent;
class CKvUpdater;

class KvFwImages {
public:
    KvFwImages();
    ~KvFwImages();
    KvFwImages(const KvFwImages&) = delete;
    KvFwImages& operator=(const KvFwImages&) = delete;

    // The image of entry `index` in `language`: the one loaded before while
    // its source is unchanged (same file name, and a file of the same size
    // and time), else a fresh load. A load that failed is returned (its
    // error set and reported as before) but not kept, so the next call tries
    // again. Null only without memory.
    std::shared_ptr<const CKvFwComponent> Load(CKvUpdater* updater, std::uint8_t index, std::uint16_t language);

    // Loads done so far (each a full read of an image).
    int LoadCount() const;

private:
    // What the kept image was read from; a change means reading it again.
    struct Source {
        std::string fileName;
        bool filesFirst = false;
        bool fromFile = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time{};
    };
    struct Kept {
        Source source;
        std::shared_ptr<const CKvFwComponent> image;
    };

    static bool Describe(CKvUpdater* updater, std::uint8_t index, Source& out);

    mutable std::mutex mutex_;
    std::map<std::pair<std::uint8_t, std::uint16_t>, Kept> kept_;
    int loads_ = 0;
};

}  // namespace hvx::updater
