#include "platform/windows/windows_time_zone.h"

namespace hvx::platform::windows {

std::optional<std::int32_t> standard_bias_minutes(const TIME_ZONE_INFORMATION& zone, DWORD query_result) {
    if (query_result == TIME_ZONE_ID_INVALID)
        return std::nullopt;
    // A zone without daylight saving has no standard date, and its
    // StandardBias is not defined to be anything but ignored.
    if (query_result == TIME_ZONE_ID_UNKNOWN)
        return std::int32_t(zone.Bias);
    return std::int32_t(zone.Bias + zone.StandardBias);
}

}  // namespace hvx::platform::windows
