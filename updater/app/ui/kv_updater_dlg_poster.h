#pragma once
// How the dialog's other threads reach its window: a call is queued to the
// window's thread while the window exists; once the window is going away
// the poster is detached and later calls are dropped.

#include "updater/app/ui/kv_updater_dlg.h"

#include <functional>
#include <mutex>

namespace hvx::updater {

struct CKvUpdaterDlg::Poster {
    explicit Poster(CKvUpdaterDlg* dialog) : dialog_(dialog) {}

    void Post(std::function<void()> call) {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!dialog_)
            return;
        dialog_->CallAfter([this, call = std::move(call)] {
            // Queued before Detach but run after it: dropped as well.
            if (Attached())
                call();
        });
    }
    void Detach() {
        std::lock_guard<std::mutex> hold(mutex_);
        dialog_ = nullptr;
    }
    bool Attached() {
        std::lock_guard<std::mutex> hold(mutex_);
        return dialog_ != nullptr;
    }

private:
    std::mutex mutex_;
    CKvUpdaterDlg* dialog_;
};

}  // namespace hvx::updater
