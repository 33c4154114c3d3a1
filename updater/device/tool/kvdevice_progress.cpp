/*
 * Turns the device layer's calls into a step count, a percentage and a text, and shows them as a
 * redrawn bar, plain lines or JSON events. SetTotalSteps starts a count; ReportDriveOperation
 * works out a code and hands it to SetOperation, which looks up the text, logs it and advances the
 * step. Display goes through Emit, where the style decides whether a mere step or tick is shown.
 */
#include "updater/device/tool/kvdevice_progress.h"

#include "updater/app/kv_base.h"
#include "updater/app/kv_resource.h"
#include "updater/device/tool/kvdevice_report.h"

#include <algorithm>

namespace hvx::kvdevice {

namespace {
// Codes the dialog shows without counting a step: the search's own states.
bool Counts(int code) { return code < 77 || code > 80; }
constexpr int kBarWidth = 24;
constexpr int kComplete = 72;
}  // namespace

UpdateProgress::UpdateProgress(ProgressStyle style, updater::CKvResource& resource, updater::CKvBaseToLogger* log,
                               std::ostream& out, int firstImage)
    : style_(style), resource_(resource), log_(log), out_(out), firstImage_(firstImage) {}

UpdateProgress::~UpdateProgress() { Clear(); }

void UpdateProgress::Clear() {
    if (drawn_)
        out_ << "\r\033[K" << std::flush;
    drawn_ = false;
}

int UpdateProgress::Percent() const {
    if (total_ <= 0)
        return 0;
    // The steps can pass the announced total, so the result is capped: 18 of 72 gives 25, while 80
    // of 72 would give 111 and yields 100.
    return std::min(100, step_ * 100 / total_);
}

void UpdateProgress::SetTotalSteps(int steps) {
    total_ = steps;
    step_ = 0;
}

void UpdateProgress::ReportDriveOperation(int base, int value, int driveIndex) {
    int code = base;
    // The first group adds the drive index as it is: base 7 with drive 3 gives 10. With the first
    // image at drive 2, base 29 and drive 3 give 3 - 2 + 29 + 1 = 31.
    if (base == 7 || base == 18 || base == 56)
        code = base + driveIndex;
    else if (base == 29 || base == 40)  // counted from the first firmware image
        code = driveIndex - firstImage_ + base + 1;
    SetOperation(code, value);
}

void UpdateProgress::SetOperation(int code, int value) {
    (void)value;
    code_ = code;
    resource_.OperationText(code, text_);
    if (log_ && !text_.empty())
        log_->Log("*" + text_);
    // Codes 77 to 80 and code 1 change the text but leave the step alone; max keeps the count from
    // going back once it has passed the total.
    if (code == kComplete)
        step_ = std::max(step_, total_);  // the announced total is an estimate
    else if (Counts(code) && code != 1)
        ++step_;
    Emit(true);
}

void UpdateProgress::StepIt() {
    ++step_;
    Emit(false);
}

void UpdateProgress::KeepAlive(int) {
    ++ticks_;
    if (style_ == ProgressStyle::Bar)
        Emit(false);
}

void UpdateProgress::Emit(bool newOperation) {
    switch (style_) {
    case ProgressStyle::Json:
        out_ << "{\"event\":\"progress\",\"step\":" << step_ << ",\"total\":" << total_ << ",\"percent\":" << Percent()
             << ",\"operation\":" << code_ << ",\"text\":" << JsonQuote(text_) << "}\n"
             << std::flush;
        break;
    case ProgressStyle::Lines:
        if (newOperation && !text_.empty())
            out_ << "step " << step_ << " of " << total_ << " (" << Percent() << "%): " << text_ << "\n" << std::flush;
        break;
    case ProgressStyle::Bar: {
        static const char spin[] = "|/-\\";
        // 50 percent fills 12 of the 24 cells. Percent stops at 100, so the number of dots below
        // cannot go negative.
        const int filled = Percent() * kBarWidth / 100;
        out_ << "\r\033[K" << spin[ticks_ % 4] << " [" << std::string(static_cast<std::size_t>(filled), '#')
             << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] " << Percent() << "% step "
             << step_ << " of " << total_ << ": " << text_ << std::flush;
        drawn_ = true;
        break;
    }
    }
}

}  // namespace hvx::kvdevice
