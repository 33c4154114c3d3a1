#pragma once
// A partition slot as one line of a recording shows it: "start length
// hidden number type boot recognized" (bytes, bytes, sectors, then numbers;
// boot and recognized 0 or 1).

#include "platform/raw_disk.h"

#include <optional>
#include <string>

namespace hvx::platform::recording {

std::string partition_slot_text(const PartitionEntry& slot);
std::optional<PartitionEntry> parse_partition_slot(const std::string& text);

}  // namespace hvx::platform::recording
