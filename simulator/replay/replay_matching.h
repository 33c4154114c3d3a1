#pragma once
// A host's command held against the next recorded one, and the recorded
// answer rebuilt: the rules of a replayed device, without its files.

#include "simulator/replay/recording_reader.h"
#include "simulator/sim_device.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hvx::sim::replay {

// The first way `sent` differs from the recorded command `recorded` (a
// "scsi" line), as a sentence naming the recording's line; empty when they
// agree. A data phase the recording keeps as a digest is held against it.
std::string scsi_difference(const Record& recorded, const std::vector<std::uint8_t>& cdb,
                            const std::vector<std::uint8_t>& data_out, std::size_t data_in_length);

// Bytes of `length` for an answer the recording keeps only as `digest`: a
// sector written and read back, a medium's image.
using BytesByDigest =
    std::function<std::optional<std::vector<std::uint8_t>>(const std::string& digest, std::size_t length)>;

struct ScsiAnswer {
    ScsiReply reply;
    std::string difference;  // set when the answer cannot be rebuilt
};
ScsiAnswer recorded_answer(const Record& recorded, const BytesByDigest& known);

// The bytes a line keeps under `key` (or as "<key>_digest", answered from
// `known` or, for zeros, at once) in the answer's data.
ScsiAnswer recorded_bytes(const Record& recorded, const std::string& key, std::size_t length,
                          const BytesByDigest& known);

// The first way a raw disk request differs from the recorded line of its
// kind: the view it went through, each number given (offset, length,
// signature), a write's data, a new layout's partitions. Empty when equal.
std::string raw_difference(const Record& recorded, const std::string& device,
                           const std::map<std::string, long long>& numbers, const std::vector<std::uint8_t>& data,
                           const std::vector<std::string>& partitions);

// "12 00 00 00 24 00", for messages.
std::string spaced_hex(const std::vector<std::uint8_t>& bytes);

}  // namespace hvx::sim::replay
