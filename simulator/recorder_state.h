#pragma once
// Everything a virtual recorder remembers, and the state file that keeps it
// between commands and restarts: "key=value" lines, bytes as hex pairs,
// '#' comments. The file is read before every page command and replaced
// through a temporary file and a rename after every change, so a reader never
// sees half of one.

#include "simulator/recorder_models.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace hvx::sim {

inline constexpr const char* kStateFile = "recorder.state";
inline constexpr std::size_t kTextFieldBytes = 15;  // model and firmware fields of the info page
inline constexpr int kMaxChunks = 3;

using ScheduleChunk = std::array<std::uint8_t, 48>;

struct RecorderState {
    std::string model;                          // info page identifier, at most 15 bytes
    std::string firmware;                       // firmware version text, at most 15 bytes
    std::optional<std::uint8_t> firmware_length;  // length byte sent instead of the text's length
    std::uint32_t clock = 0;                    // seconds since 1970, UTC
    std::int32_t zone_offset = 0;               // seconds east of UTC
    std::int32_t daylight = 0;
    SettingsBlock settings{};
    std::array<ScheduleChunk, kMaxChunks> chunks{};
    int schedule_chunks = 1;                    // chunk indexes the firmware answers for (1..3)

    std::string to_text() const;
    bool operator==(const RecorderState&) const = default;
};

inline constexpr std::uint32_t kFactoryClock = 1704067200;  // 2024-01-01 00:00:00 UTC
inline constexpr const char* kFactoryFirmware = "1.0.0";
inline constexpr const char* kDefaultModel = "R42";  // for descriptions that name no model

// A recorder as it leaves the factory: the model's settings block, its schedule
// chunks carrying their kind and index with no slot set, the clock at kFactoryClock.
RecorderState factory_state(const std::string& model);

// Sets one key from its text form; returns an empty string or the reason.
std::string set_state_value(RecorderState& state, const std::string& key, const std::string& value);

struct StateError {
    int line = 0;  // 0 when the error is not on one line
    std::string message;
};
// Keys missing from the text keep the model's factory values; "model" is required.
std::optional<StateError> parse_state(const std::string& text, RecorderState& out);

// Empty when the file is missing (error left empty) or unreadable (error set).
std::optional<RecorderState> load_state(const std::filesystem::path& file, std::string* error);
// Returns an empty string or the reason.
std::string save_state(const std::filesystem::path& file, const RecorderState& state);

}  // namespace hvx::sim
