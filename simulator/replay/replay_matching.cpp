/*
 * Holds a host's request against one recorded line and rebuilds the answer that line keeps. The
 * comparing functions stop at the first mismatch and return it as a sentence, so an empty string
 * means a match. Commands are compared by command block, then data phase, then data sent; raw disk
 * requests by device, then numbers, then payload. Rebuilding takes bytes from the line itself
 * where it can, else from a digest that is resolved through a lookup the caller passes in. Nothing
 * is kept between calls, so choosing the line and moving on to the next one is up to the caller.
 */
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

// Words a data phase so that two phases can be compared as strings. A zero length reads "no data"
// whatever the direction, so "in" with 0 bytes equals "none". Any direction besides "none" and
// "in" is worded as going to the device.
std::string phase(const std::string& direction, long long length) {
    if (direction == "none" || length == 0)
        return "no data";
    return std::to_string(length) + (direction == "in" ? " bytes from the device" : " bytes to the device");
}

// Where two byte strings part, as "byte N is X, the recording has Y".
std::string first_difference(const std::vector<std::uint8_t>& sent, const std::vector<std::uint8_t>& recorded,
                             const std::string& what) {
    // The sizes must be settled first: the mismatch search below takes no end for the recorded
    // bytes and would read past them if they were shorter.
    if (sent.size() != recorded.size())
        return what + " is " + std::to_string(sent.size()) + " bytes, the recording's " +
               std::to_string(recorded.size());
    auto [a, b] = std::mismatch(sent.begin(), sent.end(), recorded.begin());
    if (a == sent.end())
        return {};
    // Byte numbers count from 0: sent 12 00 against recorded 12 01 gives "byte 1 is 0x00, the
    // recording has 0x01".
    return what + " byte " + std::to_string(a - sent.begin()) + " is " + hex2(*a) + ", the recording has " + hex2(*b);
}

}  // namespace

std::string spaced_hex(const std::vector<std::uint8_t>& bytes) { return to_hex(bytes); }

std::string scsi_difference(const Record& r, const std::vector<std::uint8_t>& cdb,
                            const std::vector<std::uint8_t>& data_out, std::size_t data_in_length) {
    auto recorded_cdb = bytes_of_hex(r.text("cdb") ? *r.text("cdb") : "");
    if (!recorded_cdb)
        return at_line(r) + "the recorded command block is not hex";
    // The command block comes before the data phase, since comparing the data of two different
    // commands would say little.
    if (auto d = first_difference(cdb, *recorded_cdb, "the command block"); !d.empty())
        return at_line(r) + d + " (sent " + spaced_hex(cdb) + ", recorded " + spaced_hex(*recorded_cdb) + ")";

    const std::string direction = r.text("direction") ? *r.text("direction") : "none";
    const long long length = r.number("length").value_or(0);
    // Data to send decides the direction even when the host also gave room for an answer; that
    // room counts only when nothing is sent.
    std::string sent_direction = !data_out.empty() ? "out" : data_in_length ? "in" : "none";
    long long sent_length = !data_out.empty() ? (long long)data_out.size() : (long long)data_in_length;
    // Comparing the wording and not the raw fields lets a recorded "in" of length 0 match a
    // command sent without data, while 36 bytes in against 36 bytes out still differ.
    if (phase(sent_direction, sent_length) != phase(direction, length))
        return at_line(r) + "command " + spaced_hex(cdb) + " moves " + phase(sent_direction, sent_length) +
               ", the recorded one " + phase(direction, length);

    // Only data sent by the host needs checking here; data coming from the device is supplied by
    // the recording itself. Full bytes are preferred to a digest because they can name the byte
    // that differs.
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
            // Data that cannot be checked counts as a difference, so a match means the sent bytes
            // were really compared.
            return at_line(r) + "the recording keeps neither the data sent nor its digest";
        }
    }
    return {};
}

// Turns a recorded line into the reply a host gets. A problem in finding the data is passed on in
// the answer's difference, beside the status and sense already filled in.
ScsiAnswer recorded_answer(const Record& r, const BytesByDigest& known) {
    ScsiAnswer answer;
    const std::string transport = r.text("transport") ? *r.text("transport") : "ok";
    if (transport != "ok") {
        // A command that failed in its transport has no status, sense or data to give, so the
        // other fields keep their defaults and the rest of the line is not read.
        answer.reply.lost = true;
        return answer;
    }
    answer.reply.status = std::uint8_t(r.number("status").value_or(0));
    if (auto sense = bytes_of_hex(r.text("sense") ? *r.text("sense") : ""))
        answer.reply.sense = *sense;
    if (r.text("in") || r.text("in_digest")) {
        // The residual is the part of the requested length that did not move: length 36 with
        // residual 4 leaves 32 bytes. The result is held at 0 or more before the cast, since a
        // negative count would become a huge size.
        const long long moved = r.number("length").value_or(0) - r.number("residual").value_or(0);
        ScsiAnswer bytes = recorded_bytes(r, "in", std::size_t(std::max(0LL, moved)), known);
        // Only the data and the difference are taken over; assigning the whole nested answer would
        // wipe the status and sense set above.
        answer.reply.data = std::move(bytes.reply.data);
        answer.difference = bytes.difference;
    }
    return answer;
}

// Tries the line's own bytes first, then its digest. The length matters only for a digest; bytes
// kept as hex are returned in full, however many there are. A line with neither gives empty data
// and no difference.
ScsiAnswer recorded_bytes(const Record& r, const std::string& key, std::size_t length, const BytesByDigest& known) {
    ScsiAnswer answer;
    if (const std::string* hex = r.text(key)) {
        auto bytes = bytes_of_hex(*hex);
        if (!bytes)
            answer.difference = at_line(r) + "the recorded " + key + " is not hex";
        else
            answer.reply.data = *bytes;
    } else if (const std::string* kept = r.text(key + "_digest")) {
        // A block of zeros can be recognised from its digest and length alone, so it is tried
        // before the lookup and needs no earlier write or image.
        std::vector<std::uint8_t> zeros(length, 0);
        if (digest(zeros) == *kept)
            answer.reply.data = zeros;
        else if (auto bytes = known(*kept, length))
            answer.reply.data = *bytes;
        else
            answer.difference = at_line(r) + "the recording keeps only a digest of these " + std::to_string(length) +
                                " bytes, and no bytes with that digest were sent during the replay or are in the "
                                "image given; a recording made with HVX_RECORD_DATA=1 keeps them";
    }
    return answer;
}

// Checks the device first, then the numbers, then what belongs to the kind of request: data for a
// write, partitions for a new layout.
std::string raw_difference(const Record& r, const std::string& device, const std::map<std::string, long long>& numbers,
                           const std::vector<std::uint8_t>& data, const std::vector<std::string>& partitions) {
    const std::string* recorded_device = r.text("device");
    if (!recorded_device || *recorded_device != device)
        return at_line(r) + "a " + r.op + " of " + device + ", the recording's of " +
               (recorded_device ? *recorded_device : std::string("no device"));
    // The map is walked in key order, so when both differ, "length" is reported before "offset".
    // Only the numbers passed in are compared; further ones on the recorded line are ignored.
    for (const auto& [key, value] : numbers) {
        auto recorded = r.number(key);
        if (!recorded || *recorded != value)
            return at_line(r) + "a " + r.op + " of " + device + " with " + key + " " + std::to_string(value) +
                   ", the recording's with " + (recorded ? std::to_string(*recorded) : std::string("none"));
    }
    if (r.op == "write") {
        if (const std::string* hex = r.text("data")) {
            auto recorded = bytes_of_hex(*hex);
            // Recorded data that is not hex also counts as a difference, but without the detail in
            // brackets, as there are no bytes to compare with.
            if (!recorded || *recorded != data)
                return at_line(r) + "the bytes written differ from the recording's" +
                       (recorded ? " (" + first_difference(data, *recorded, "the data written") + ")" : std::string());
        } else if (const std::string* kept = r.text("data_digest"); !kept || *kept != digest(data)) {
            return at_line(r) + "the bytes written have the digest " + digest(data) + ", the recording " +
                   (kept ? *kept : std::string("none"));
        }
    }
    if (r.op == "set_layout") {
        std::vector<std::string> recorded;
        if (auto it = r.fields.find("partitions"); it != r.fields.end())
            for (const Value& v : it->second.items)
                recorded.push_back(v.text);
        // Runs to the longer of the two lists and reads a slot beyond the end of the shorter as
        // "none". An extra slot is thus found on either side, while a trailing "none" equals a
        // slot that is not there. With one slot recorded and two sent, the message names slot 2,
        // counting from 1.
        for (std::size_t i = 0; i < std::max(recorded.size(), partitions.size()); ++i) {
            std::string sent = i < partitions.size() ? partitions[i] : "none";
            std::string kept = i < recorded.size() ? recorded[i] : "none";
            if (sent != kept)
                return at_line(r) + "partition slot " + std::to_string(i + 1) + " is \"" + sent +
                       "\", the recording's \"" + kept + "\"";
        }
    }
    return {};
}

}  // namespace hvx::sim::replay
