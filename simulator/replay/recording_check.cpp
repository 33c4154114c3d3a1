/*
 * Checks the parsed lines of a recording for missing or malformed fields, and separately picks a
 * drive letter out of its device names. check_recording goes through the records once: it looks up
 * what the line's kind requires, tests that with has, then applies further rules to scsi, read,
 * write and download lines. A problem is noted as text with its line number and checking goes on,
 * so one run reports faults from the whole recording. recorded_letter does not depend on that
 * result.
 */
#include "simulator/replay/recording_check.h"

#include <algorithm>

namespace hvx::sim::replay {

namespace {

enum class Want { Text, Number, Flag, Hex, List };

struct Field {
    const char* key;
    Want want;
};

// What each kind of line must carry (docs/recordings.md); more is allowed.
const std::map<std::string, std::vector<Field>>& required_fields() {
    // A kind missing from this table is reported as unknown. An empty list, as for arrival and
    // removal, means the kind is known and needs no fields.
    static const std::map<std::string, std::vector<Field>> table = {
        {"platform", {{"name", Want::Text}}},
        {"letters", {{"letters", Want::Text}}},
        {"drive_type", {{"letter", Want::Text}, {"type", Want::Text}}},
        {"open", {{"device", Want::Text}, {"opened", Want::Flag}}},
        {"scsi",
         {{"device", Want::Text}, {"cdb", Want::Hex}, {"direction", Want::Text}, {"length", Want::Number},
          {"timeout", Want::Number}, {"transport", Want::Text}, {"status", Want::Number}, {"sense", Want::Hex},
          {"residual", Want::Number}}},
        {"volume_geometry", {{"device", Want::Text}, {"present", Want::Flag}}},
        {"read", {{"device", Want::Text}, {"offset", Want::Number}, {"length", Want::Number}, {"result", Want::Number}}},
        {"write", {{"device", Want::Text}, {"offset", Want::Number}, {"length", Want::Number}, {"result", Want::Number}}},
        {"lock", {{"device", Want::Text}, {"result", Want::Number}}},
        {"unlock", {{"device", Want::Text}, {"result", Want::Number}}},
        {"dismount", {{"device", Want::Text}, {"result", Want::Number}}},
        {"geometry", {{"device", Want::Text}, {"result", Want::Number}}},
        {"layout", {{"device", Want::Text}, {"result", Want::Number}}},
        {"set_layout", {{"device", Want::Text}, {"result", Want::Number}, {"partitions", Want::List}}},
        {"usb_identity", {{"device", Want::Text}, {"known", Want::Flag}}},
        {"recovery_interfaces", {{"paths", Want::List}}},
        {"recovery_numbered_path", {{"number", Want::Number}, {"path", Want::Text}}},
        {"hid_interfaces", {{"paths", Want::List}, {"names", Want::List}}},
        {"download",
         {{"device", Want::Text}, {"length", Want::Number}, {"status", Want::Text}, {"written", Want::Number}}},
        {"mtp_devices", {{"devices", Want::List}}},
        {"mtp", {{"device", Want::Text}, {"code", Want::Number}, {"params", Want::List}, {"sent", Want::Flag}}},
        {"arrival", {}},
        {"removal", {}},
    };
    return table;
}

const char* wanted(Want w) {
    switch (w) {
    case Want::Text: return "a text";
    case Want::Number: return "a number";
    case Want::Flag: return "true or false";
    case Want::Hex: return "hex bytes";
    case Want::List: return "a list";
    }
    return "a value";
}

// An absent field and one of the wrong kind both give false, so they share one message. Hex has no
// kind of its own: it is a text that bytes_of_hex can decode.
bool has(const Record& r, const Field& f) {
    auto it = r.fields.find(f.key);
    if (it == r.fields.end())
        return false;
    switch (f.want) {
    case Want::Text: return it->second.kind == Value::Kind::Text;
    case Want::Number: return it->second.kind == Value::Kind::Number;
    case Want::Flag: return it->second.kind == Value::Kind::Flag;
    case Want::Hex: return it->second.kind == Value::Kind::Text && bytes_of_hex(it->second.text).has_value();
    case Want::List: return it->second.kind == Value::Kind::List;
    }
    return false;
}

bool is_digest(const std::string& text) {
    // The prefix has 8 characters and the hash 16, which makes 24. The size test comes first so
    // that begin() + 8 lies within the text. Upper-case hex digits are refused.
    return text.size() == 24 && text.rfind("fnv1a64:", 0) == 0 &&
           std::all_of(text.begin() + 8, text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A data phase: the bytes or their digest, one of the two, well formed.
void check_bytes(const Record& r, const std::string& key, bool needed, std::vector<std::string>& problems) {
    const std::string where = "line " + std::to_string(r.line) + ": ";
    const std::string* bytes = r.text(key);
    const std::string* dig = r.text(key + "_digest");
    // Form is checked whenever a field is there, needed or not. Malformed bytes still count as
    // present below, so they cause one problem and not two.
    if (bytes && !bytes_of_hex(*bytes))
        problems.push_back(where + "\"" + key + "\" is not hex bytes");
    if (dig && !is_digest(*dig))
        problems.push_back(where + "\"" + key + "_digest\" is not fnv1a64: and 16 hex digits");
    if (needed && !bytes && !dig)
        problems.push_back(where + r.op + " carries neither \"" + key + "\" nor \"" + key + "_digest\"");
}

}  // namespace

RecordingSummary check_recording(const Recording& recording) {
    RecordingSummary s;
    for (const Record& r : recording.records) {
        // Counted before the kind is looked up, so unknown kinds appear in the totals too.
        ++s.lines_per_op[r.op];
        const std::string where = "line " + std::to_string(r.line) + ": ";
        auto kind = required_fields().find(r.op);
        if (kind == required_fields().end()) {
            s.problems.push_back(where + "unknown kind of line \"" + r.op + "\"");
            continue;
        }
        for (const Field& f : kind->second)
            if (!has(r, f))
                s.problems.push_back(where + r.op + " needs \"" + f.key + "\", " + wanted(f.want));
        // Devices are kept in order of first appearance, without repeats.
        if (const std::string* device = r.text("device"))
            if (std::find(s.devices.begin(), s.devices.end(), *device) == s.devices.end())
                s.devices.push_back(*device);
        if (r.op == "scsi") {
            const std::string* direction = r.text("direction");
            if (direction && *direction != "in" && *direction != "out" && *direction != "none")
                s.problems.push_back(where + "direction is in, out or none, not \"" + *direction + "\"");
            const bool ok = r.text("transport") && *r.text("transport") == "ok";
            // Outgoing data exists before the command runs and is required whatever the transport
            // says. Incoming data is required when the transport was ok, since a failed transfer
            // may have brought nothing back.
            check_bytes(r, "out", direction && *direction == "out", s.problems);
            check_bytes(r, "in", direction && *direction == "in" && ok, s.problems);
            // The residual is the part of the data phase that was not transferred: with length 512
            // a residual of 512 is accepted and 600 is a problem. Missing numbers count as 0, and
            // a negative length gets the same message.
            if (r.number("residual").value_or(0) > r.number("length").value_or(0) || r.number("length").value_or(0) < 0)
                s.problems.push_back(where + "the residual is larger than the data phase");
        } else if (r.op == "read" || r.op == "write" || r.op == "download") {
            // Writes and downloads must carry data, a read when its result is 0. A missing result
            // stands in as 1, so a read without one is not also blamed for missing data.
            check_bytes(r, "data", r.op != "read" || r.number("result").value_or(1) == 0, s.problems);
        }
    }
    return s;
}

// Returns the letter in upper case from the first device name that is a listed prefix plus one
// letter, or 0 if there is none. "raw-volume e" has 11 prefix characters and one more, so it gives
// 'E'; "volume EF" is one too long and is skipped.
char recorded_letter(const Recording& recording) {
    for (const Record& r : recording.records) {
        const std::string* device = r.text("device");
        if (!device)
            continue;
        for (const char* prefix : {"volume ", "raw-volume ", "disk-of "}) {
            std::string p = prefix;
            // The casts are needed because isalpha and toupper are undefined for negative char
            // values other than EOF.
            if (device->size() == p.size() + 1 && device->rfind(p, 0) == 0 && std::isalpha((unsigned char)device->back()))
                return char(std::toupper((unsigned char)device->back()));
        }
    }
    return 0;
}

}  // namespace hvx::sim::replay
