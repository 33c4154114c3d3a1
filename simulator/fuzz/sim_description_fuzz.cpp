// A virtual device's description file and the key=value lines under it.
// What is read writes back to a file that reads the same: every line's key
// and value, and the whole description.

#include "simulator/device_description.h"
#include "simulator/key_value_text.h"
#include "test_support/fuzz_check.h"

using namespace hvx::sim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(hvx::fuzz::as_text(data, size));

    std::vector<KeyValueLine> lines;
    if (!parse_key_value_lines(text, lines)) {
        std::string written;
        for (const auto& line : lines) {
            HVX_FUZZ_CHECK(!line.key.empty() && line.key == trim(line.key));
            written += line.key + "=" + line.value + "\n";
        }
        std::vector<KeyValueLine> again;
        HVX_FUZZ_CHECK(!parse_key_value_lines(written, again));
        HVX_FUZZ_CHECK(again.size() == lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            HVX_FUZZ_CHECK(again[i].key == lines[i].key && again[i].value == lines[i].value);
    }

    DeviceDescription description;
    if (parse_description(text, description))
        return 0;
    const std::string written = description.to_text();
    DeviceDescription again;
    HVX_FUZZ_CHECK(!parse_description(written, again));
    HVX_FUZZ_CHECK(again.to_text() == written);
    HVX_FUZZ_CHECK(again.kind == description.kind && again.letter == description.letter &&
                   again.vendor == description.vendor && again.product == description.product &&
                   again.revision == description.revision && again.extra == description.extra);
    return 0;
}
