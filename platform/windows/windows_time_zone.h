#pragma once
// The standard time-zone bias from the system's time-zone information.

#include <cstdint>
#include <optional>
#include <windows.h>

namespace hvx::platform::windows {

// UTC = local time + bias, in minutes, daylight saving never added: the
// zone's Bias plus its StandardBias. nullopt when the system gave no zone.
std::optional<std::int32_t> standard_bias_minutes(const TIME_ZONE_INFORMATION& zone, DWORD query_result);

}  // namespace hvx::platform::windows
