#pragma once
// The HID interface hands the updater a report descriptor, from which it
// takes the output report length. Windows does not give programs the raw
// descriptor; its HID parser gives the capabilities instead. The backend
// therefore describes what the capabilities say: one output report of
// OutputReportByteLength bytes (the report id byte included).

#include <cstdint>
#include <vector>

namespace hvx::platform::windows {

// A report descriptor with one vendor-defined output report of
// `output_report_bytes` bytes (0: no output report), as the system counts them.
std::vector<std::uint8_t> descriptor_for_output_length(std::uint16_t output_report_bytes);

}  // namespace hvx::platform::windows
