#pragma once
// The player's boot ROM as a recovery-class device: the updater image goes
// out as a raw stream of 4096-byte packets, the last one shorter, each
// written within 1000 ms.

#include "updater/device/kv_boot_device.h"

namespace hvx::updater {

class CKvRecoveryDev : public CKvBootDevice {
public:
    static constexpr std::chrono::milliseconds kWriteTimeout{1000};

    explicit CKvRecoveryDev(CKvUpdater* updater, KvBootOptions options = {});

    // 0 (device open, image ready), -14 (no device could be opened), -11 (no
    // usable image), -1, or the image's error.
    int Open();
    // 0, -13, -16, or -11 when no image is held.
    int Download();
};

}  // namespace hvx::updater
