#pragma once
// What the recorder firmware of each model knows about itself: its identifier,
// how many schedule chunks it keeps, and the settings block it leaves the
// factory with.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hvx::sim {

using SettingsBlock = std::array<std::uint8_t, 48>;

struct RecorderModel {
    const char* identifier;
    int schedule_kind;  // 0: keeps no schedule; 2: one chunk of 3-hour slots; 3: three chunks of 1-hour slots
};

// The nine recorder models, in the order the product's registry lists them.
const std::vector<RecorderModel>& recorder_models();

bool is_known_model(const std::string& identifier);
// Kind of the schedule a firmware with this identifier keeps (0 for an unknown identifier).
int schedule_kind_of(const std::string& identifier);
// Chunks a schedule of this kind takes (0 when it keeps none).
int chunk_count_of_kind(int kind);

// The block a new recorder holds: each model's page defaults and fixed bytes,
// 0xFF in the bytes the model does not use (an unknown identifier: all 0xFF).
SettingsBlock factory_settings(const std::string& identifier);

}  // namespace hvx::sim
