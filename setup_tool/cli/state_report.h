#pragma once
// What hvxcam prints about a recorder: a copy of the recorder data model
// taken under its lock, shown as text or JSON.

#include "setup_tool/cli/cli_values.h"
#include "setup_tool/link/message.h"
#include "setup_tool/link/recorder_data_model.h"

#include <memory>
#include <string>

namespace hvx::setup::cli {

struct recorder_snapshot {
    char letter = 0;
    int model_type = 0;
    std::string model;       // the registry's identifier for the model type
    std::string identifier;  // what the recorder's info page says
    std::string firmware;
    std::int64_t clock = 0;  // seconds since 1970 UTC
    std::int32_t zone_offset = 0;
    std::int32_t daylight = 0;
    settings_bytes settings{};
    std::unique_ptr<scheduler_model> schedule;

    std::int64_t local_clock() const { return clock + zone_offset; }
};

// `record` is the last device-state record of the recorder (for its identifier).
recorder_snapshot take_snapshot(const recorder_data_model& model, char letter, const payload& record);

std::string state_text(const recorder_snapshot& s);
std::string state_json(const recorder_snapshot& s);

// One row of `list`.
struct recorder_listing {
    char letter = 0;
    bool served = false;
    bool card = false;
    bool marker_files = false;
    std::string model;     // empty unless read (the served recorder with a card)
    std::string firmware;
};

std::string listing_text(const std::vector<recorder_listing>& rows);
std::string listing_json(const std::vector<recorder_listing>& rows);

}  // namespace hvx::setup::cli
