/*
 * Gives the fields their values for when no recorder is served; the constructor relies on it to
 * fill settings_block.
 */
#include "setup_tool/link/recorder_data_model.h"

#include "setup_tool/link/model_registry.h"

namespace hvx::setup {

void recorder_data_model::reset() {
    model_type = DEFAULT_MODEL_TYPE;
    firmware_version.clear();
    zone_offset = 0;
    daylight_flag = 0;
    clock = 0;
    settings_block.fill(0xFF);
    schedule.reset();
}

}  // namespace hvx::setup
