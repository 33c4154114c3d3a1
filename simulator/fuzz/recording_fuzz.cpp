// A device-traffic recording someone sent. Whatever the text, reading and
// checking it ends; every command a checked recording holds agrees with
// itself when sent back, and its answer is rebuilt or refused with a reason.

#include "simulator/replay/recording_check.h"
#include "simulator/replay/replay_matching.h"
#include "test_support/fuzz_check.h"

using namespace hvx::sim::replay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(hvx::fuzz::as_text(data, size));
    Recording recording;
    if (read_recording(text, recording))
        return 0;
    RecordingSummary summary = check_recording(recording);
    recorded_letter(recording);
    if (!summary.problems.empty())
        return 0;
    for (const Record& r : recording.records) {
        if (r.op != "scsi")
            continue;
        auto cdb = bytes_of_hex(*r.text("cdb"));
        HVX_FUZZ_CHECK(cdb.has_value());
        const std::string& direction = *r.text("direction");
        const long long length = *r.number("length");
        std::vector<std::uint8_t> out;
        if (direction == "out" && r.text("out"))
            out = *bytes_of_hex(*r.text("out"));
        const bool whole = direction != "out" || (r.text("out") && out.size() == std::size_t(length));
        if (whole && length <= (1 << 20)) {
            const std::size_t in_length = direction == "in" ? std::size_t(length) : 0;
            HVX_FUZZ_CHECK(scsi_difference(r, *cdb, out, in_length).empty());
        }
        ScsiAnswer answer = recorded_answer(r, [](const std::string&, std::size_t) { return std::optional<std::vector<std::uint8_t>>(); });
        if (r.text("in") && *r.text("transport") == "ok")
            HVX_FUZZ_CHECK(answer.difference.empty() && answer.reply.data == *bytes_of_hex(*r.text("in")));
    }
    return 0;
}
