#pragma once
// Reads the length of a HID device's output report from its report
// descriptor, as a system's HID parser reports it: the bytes of the longest
// output report (all report ids counted apart), plus one for the report id
// byte, which is sent even when the descriptor declares no ids.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace hvx::updater {

// 0 when the descriptor declares no output report; empty (with `error` set)
// when the descriptor is cut short or malformed.
std::optional<std::size_t> HidOutputReportLength(std::span<const std::uint8_t> descriptor, std::string* error = nullptr);

}  // namespace hvx::updater
