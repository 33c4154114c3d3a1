#include "simulator/replay/replay_matching.h"

#include "simulator/value_text.h"

#include <algorithm>
#include <cstdio>

namespace hvx::sim::replay {

namespace {

std::string hex2(std::uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", b);
    return text;
}

std::string at_line(const Record& r) { return "line " + std::to_string(r.line) + " of the recording: "; }

std::string phase(const std::string& direction, long long length) {
    if (direction == "none" || length == 0)
        return "no data";
    return std::to_string(length) + (direction == "in" ? " bytes from the device" : " bytes to the device");
}

// Where two byte strings part, as "byte N is X, the recording has Y".
std::string first_difference(const std::vector<std::uint8_t>& sent, const std::vector<std::uint8_t>& recorded,
                             const std::string& what) {
    if (sent.size() != recorded.size())
        return what + " is " + std::to_string(sent.size()) + " bytes, the recording's " +
               std::to_string(recorded.size());
    auto [a, b] = std::mismatch(sent.begin(), sent.end(), recorded.begin());
    if (a == sent.end())
        return {};
    return what + " byte " + std::to_string(a - sent.begin()) + " is " + hex2(*a) + ", the recording has " + hex2(*b);
}

}  // namespace

std::string spaced_hex(const std::vector<std::uint8_t>& bytes) { return to_hex(bytes); }

std::string scsi_difference(const Record& r, const std::vector<std::uint8_t>& cdb,
                            const std::vector<std::uint8_t>& data_out, std::size_t data_in_length) {
    auto recorded_cdb = bytes_of_hex(r.text("cdb") ? *r.text("cdb") : "");
    if (!recorded_cdb)
        return at_line(r) + "the recorded command block is not hex";
    if (auto d = first_difference(cdb, *recorded_cdb, "the command block"); !d.empty())
        return at_line(r) + d + " (sent " + spaced_hex(cdb) + ", recorded " + spaced_hex(*recorded_cdb) + ")";

    const std::string direction = r.text("direction") ? *r.text("direction") : "none";
    const long long length = r.number("length").value_or(0);
    std::string sent_direction = !data_out.empty() ? "out" : data_in_length ? "in" : "none";
    long long sent_length = !data_out.empty() ? (long long)data_out.size() : (long long)data_in_length;
    if (phase(sent_direction, sent_length) != phase(direction, length))
        return at_line(r) + "command " + spaced_hex(cdb) + " moves " + phase(sent_direction, sent_length) +
               ", the recorded one " + phase(direction, length);

    if (sent_direction == "out") {
        if (const std::string* out = r.text("out")) {
            auto recorded_out = bytes_of_hex(*out);
            if (!recorded_out)
                return at_line(r) + "the recorded data is not hex";
            if (auto d = first_difference(data_out, *recorded_out, "the data sent"); !d.empty())
                return at_line(r) + d + " (command " + spaced_hex(cdb) + ")";
        } else if (const std::string* out_digest = r.text("out_digest")) {
            if (digest(data_out) != *out_digest)
                return at_line(r) + "the data sent with " + spaced_hex(cdb) + " has the digest " + digest(data_out) +
                       ", the recording " + *out_digest;
        } else {
            return at_line(r) + "the recording keeps neither the data sent nor its digest";
        }
    }
    return {};
}

ScsiAnswer recorded_answer(const Record& r, const BytesByDigest& known) {
    ScsiAnswer answer;
    const std::string transport = r.text("transport") ? *r.text("transport") : "ok";
    if (transport != "ok") {
        answer.reply.lost = true;
        return answer;
    }
    answer.reply.status = std::uint8_t(r.number("status").value_or(0));
    if (auto sense = bytes_of_hex(r.text("sense") ? *r.text("sense") : ""))
        answer.reply.sense = *sense;
    if (const std::string* in = r.text("in")) {
        auto bytes = bytes_of_hex(*in);
        if (!bytes)
            answer.difference = at_line(r) + "the recorded answer is not hex";
        else
            answer.reply.data = *bytes;
    } else if (const std::string* in_digest = r.text("in_digest")) {
        const long long moved = r.number("length").value_or(0) - r.number("residual").value_or(0);
        std::vector<std::uint8_t> zeros(std::size_t(std::max(0LL, moved)), 0);
        if (digest(zeros) == *in_digest)
            answer.reply.data = zeros;
        else if (auto bytes = known(*in_digest))
            answer.reply.data = *bytes;
        else
            answer.difference = at_line(r) + "the recording keeps only a digest of this answer (" +
                                std::to_string(moved) +
                                " bytes), and no bytes with that digest were sent during the replay; a recording "
                                "made with HVX_RECORD_DATA=1 keeps them";
    }
    return answer;
}

}  // namespace hvx::sim::replay
