/*
 * Turns a partition entry into seven space-separated decimal fields and back. Both functions keep
 * the same field order, so a slot written by one can be read by the other, and text that is short
 * or out of range gives no entry.
 */
#include "platform/recording/partition_slot_text.h"

#include <sstream>

namespace hvx::platform::recording {

std::string partition_slot_text(const PartitionEntry& p) {
    return std::to_string(p.start_bytes) + " " + std::to_string(p.length_bytes) + " " + std::to_string(p.hidden_sectors) +
           " " + std::to_string(p.number) + " " + std::to_string(p.type) + " " + (p.boot ? "1" : "0") + " " +
           (p.recognized ? "1" : "0");
}

std::optional<PartitionEntry> parse_partition_slot(const std::string& text) {
    std::istringstream in(text);
    // Every field is read wide and narrowed only after the range check: a type of 256 is refused
    // here, where a direct cast to eight bits would turn it into 0.
    unsigned long long start = 0, length = 0, hidden = 0, number = 0, type = 0, boot = 0, recognized = 0;
    if (!(in >> start >> length >> hidden >> number >> type >> boot >> recognized) || hidden > 0xFFFFFFFFull ||
        number > 0xFFFFFFFFull || type > 0xFF || boot > 1 || recognized > 1)
        return std::nullopt;
    PartitionEntry p;
    p.start_bytes = start;
    p.length_bytes = length;
    p.hidden_sectors = std::uint32_t(hidden);
    p.number = std::uint32_t(number);
    p.type = std::uint8_t(type);
    p.boot = boot == 1;
    p.recognized = recognized == 1;
    return p;
}

}  // namespace hvx::platform::recording
