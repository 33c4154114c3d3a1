// The mount table as the kernel lists it. Every entry written again with
// the kernel's escapes reads back as the same entry.

#include "platform/linux/linux_mount_table.h"
#include "test_support/fuzz_check.h"

using namespace hvx::platform::linux_mounts;

namespace {

std::string escaped(const std::string& field) {
    static const char* octal = "01234567";
    std::string out;
    for (unsigned char c : field) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            out += '\\';
            out += octal[c >> 6];
            out += octal[(c >> 3) & 7];
            out += octal[c & 7];
        } else {
            out += char(c);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = hvx::fuzz::as_text(data, size);
    const auto entries = parse_mount_table(text);
    std::string written;
    for (const auto& entry : entries) {
        HVX_FUZZ_CHECK(!entry.source.empty() && !entry.mount_point.empty());
        written += escaped(entry.source) + " " + escaped(entry.mount_point.string()) + " vfat rw 0 0\n";
    }
    const auto again = parse_mount_table(written);
    HVX_FUZZ_CHECK(again.size() == entries.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        HVX_FUZZ_CHECK(again[i].source == entries[i].source);
        HVX_FUZZ_CHECK(again[i].mount_point == entries[i].mount_point);
    }
    // A field never grows when decoded.
    HVX_FUZZ_CHECK(decode_field(text).size() <= text.size());
    return 0;
}
