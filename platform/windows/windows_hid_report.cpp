#include "platform/windows/windows_hid_report.h"

#include <iterator>

namespace hvx::platform::windows {

std::vector<std::uint8_t> descriptor_for_output_length(std::uint16_t output_report_bytes) {
    const std::uint8_t head[] = {
        0x06, 0x00, 0xFF,  // usage page: vendor defined
        0x09, 0x01,        // usage 1
        0xA1, 0x01,        // collection: application
    };
    // Sized once: growing a vector made from a braced list trips GCC's
    // -Warray-bounds in the inlined copy.
    std::vector<std::uint8_t> d;
    d.reserve(sizeof head + 15);
    d.assign(std::begin(head), std::end(head));
    if (output_report_bytes > 1) {
        // The system's length counts the report id byte, which a descriptor
        // without report ids does not declare.
        const std::uint16_t payload = std::uint16_t(output_report_bytes - 1);
        const std::uint8_t item[] = {0x09, 0x01,                                                  // usage 1
                                     0x15, 0x00,                                                  // logical minimum 0
                                     0x26, 0xFF, 0x00,                                            // logical maximum 255
                                     0x75, 0x08,                                                  // report size: 8 bits
                                     0x96, std::uint8_t(payload & 0xFF), std::uint8_t(payload >> 8),  // report count
                                     0x91, 0x02};                                                 // output: data, variable
        d.insert(d.end(), std::begin(item), std::end(item));
    }
    d.push_back(0xC0);  // end collection
    return d;
}

}  // namespace hvx::platform::windows
