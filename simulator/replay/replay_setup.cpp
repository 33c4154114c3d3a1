/*
 * Turns a recording into a replay device and later tells how far its replay got. Creation does its
 * checks on the recording and image before it touches the device folder, then makes the device
 * unplugged, adds the recording and an empty progress, and plugs it in last. The outcome is worked
 * out afresh from those two stored files, so it needs no running device. A stored difference
 * outranks the count of answered requests.
 */
#include "simulator/replay/replay_setup.h"

#include "simulator/atomic_file.h"
#include "simulator/replay/recording_check.h"
#include "simulator/replay/replay_device.h"
#include "simulator/replay/replay_matching.h"

#include <cstdio>

namespace hvx::sim::replay {

namespace fs = std::filesystem;

std::string create_replay(SimFolder& folder, const std::string& name, const fs::path& recording_file,
                          const fs::path& image) {
    std::string error;
    auto text = read_text_file(recording_file, &error);
    if (!text)
        return error;
    Recording recording;
    // The reader returns an error when it fails and nothing when it succeeds, so a true result
    // here means failure.
    if (auto e = read_recording(*text, recording))
        return located_error(recording_file, e->line, e->message);
    RecordingSummary summary = check_recording(recording);
    // Only the first problem is spelled out; with three problems the message ends in "(and 2
    // more)".
    if (!summary.problems.empty())
        return recording_file.string() + ": " + summary.problems.front() +
               (summary.problems.size() > 1 ? " (and " + std::to_string(summary.problems.size() - 1) + " more)" : "");
    const char letter = recorded_letter(recording);
    if (!letter)
        return recording_file.string() + ": the recording names no drive letter, so there is no disk to replay";

    SimFolder::CreateOptions options;
    options.description.kind = "replay";
    options.description.letter = letter;
    // Marks the letter as fixed, so creation fails when another device holds it instead of moving
    // the replay to a free one.
    options.letter_given = true;
    for (const Record& r : recording.records)
        if (r.op == "drive_type" && r.text("letter") && *r.text("letter") == std::string(1, letter) && r.text("type")) {
            options.description.drive_type = *r.text("type");
            break;
        }
    // The USB identity a disk was recorded with: a program may check it.
    for (const Record& r : recording.records)
        if (r.op == "usb_identity" && r.flag("known").value_or(false) && r.number("vendor_id") && r.number("product_id")) {
            char vid[8], pid[8];
            // The mask keeps the number to four hex digits, which fit the buffer with their
            // terminator; 1234 becomes "04D2".
            std::snprintf(vid, sizeof vid, "%04llX", *r.number("vendor_id") & 0xFFFF);
            std::snprintf(pid, sizeof pid, "%04llX", *r.number("product_id") & 0xFFFF);
            options.description.extra["usb_vid"] = vid;
            options.description.extra["usb_pid"] = pid;
            break;
        }
    if (!image.empty()) {
        std::error_code ec;
        if (!fs::is_regular_file(image, ec))
            return "no image " + image.string();
        // Stored as an absolute path, because a relative one would stop working once a program
        // with another working directory opens the device.
        options.description.extra[kImageKey] = fs::absolute(image, ec).string();
    }
    // The device must stay off the bus until its recording and progress are written; plugged in by
    // the create call, it could be opened without them.
    options.plugged = false;
    if (auto err = folder.create(name, options); !err.empty())
        return err;
    const fs::path device = folder.device_folder(name);
    // The text read at the start is stored, so the device answers from exactly what was checked,
    // even if the source file changes later.
    if (auto err = write_atomically(device / kRecordingFile, *text); !err.empty())
        return err;
    if (auto err = save_progress(device, {}); !err.empty())
        return err;
    return folder.plug(name);
}

ReplayOutcome replay_outcome(const SimFolder& folder, const std::string& name) {
    ReplayOutcome outcome;
    std::string error;
    auto entry = folder.find(name, &error);
    if (!entry) {
        outcome.text = error;
        return outcome;
    }
    if (entry->description.kind != "replay") {
        outcome.text = "'" + name + "' is a " + entry->description.kind + ", not a replay";
        return outcome;
    }
    const fs::path device = folder.device_folder(name);
    ReplayProgress progress = load_progress(device);
    // A difference is reported before anything is counted, since it says more than the requests
    // left unanswered after it.
    if (!progress.difference.empty()) {
        outcome.text = "replay difference: " + progress.difference;
        return outcome;
    }
    Recording recording;
    auto text = read_text_file(device / kRecordingFile, &error);
    if (!text || read_recording(*text, recording)) {
        outcome.text = "the recording in " + device.string() + " cannot be read";
        return outcome;
    }
    // The first recorded request the program never made, of any kind.
    std::map<std::string, std::size_t> seen;
    std::size_t total = 0;
    const Record* missed = nullptr;
    for (const Record& r : recording.records) {
        if (!is_replayed_kind(r.op))
            continue;
        ++total;
        // Requests are matched by kind, not across kinds. With 2 "scsi" requests answered, the
        // first two lines see 0 and 1 and pass; the third sees 2 and is the missed one. The count
        // must be raised on the left of the test, so that it still runs once a missed line is
        // found. A kind with no answers reads as 0.
        if (seen[r.op]++ >= progress.answered[r.op] && !missed)
            missed = &r;
    }
    if (missed) {
        std::string what = missed->op;
        if (missed->op == "scsi")
            if (auto cdb = bytes_of_hex(*missed->text("cdb")))
                what = "command " + spaced_hex(*cdb);
        // Sums all kinds, while the missed line is simply the earliest in the file; requests of
        // other kinds after it may already be answered.
        std::size_t answered = 0;
        for (const auto& [op, n] : progress.answered)
            answered += n;
        outcome.text = std::to_string(answered) + " of " + std::to_string(total) +
                       " recorded requests answered; the program never made the one at line " +
                       std::to_string(missed->line) + " (" + what + ")";
        return outcome;
    }
    outcome.complete = true;
    outcome.text = "all " + std::to_string(total) + " recorded requests answered as recorded";
    return outcome;
}

}  // namespace hvx::sim::replay
