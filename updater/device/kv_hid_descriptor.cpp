/*
 * Walks a HID report descriptor item by item and adds up the output bits declared for each report
 * id, then turns the largest sum into a byte length. Global items only change the running state;
 * an Output item uses that state as it is at that point, so the order of items matters. Each
 * item's length is checked against the end of the data before its bytes are read.
 */
#include "updater/device/kv_hid_descriptor.h"

#include <map>
#include <vector>

namespace hvx::updater {

namespace {

enum ItemType { kMain = 0, kGlobal = 1, kLocal = 2 };
constexpr int kTagOutput = 0x9;
constexpr int kTagReportSize = 0x7;
constexpr int kTagReportId = 0x8;
constexpr int kTagReportCount = 0x9;
constexpr int kTagPush = 0xA;
constexpr int kTagPop = 0xB;
constexpr std::uint8_t kLongItem = 0xFE;

// The part of the parser's state that the length depends on; Push and Pop save and restore it as a
// whole.
struct Globals {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

std::optional<std::size_t> fail(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> HidOutputReportLength(std::span<const std::uint8_t> d, std::string* error) {
    Globals globals;
    std::vector<Globals> stack;
    std::map<std::uint32_t, std::uint64_t> outputBits;  // report id -> bits
    std::size_t at = 0;
    while (at < d.size()) {
        const std::uint8_t prefix = d[at];
        if (prefix == kLongItem) {
            // A long item is the prefix, a size byte, a tag byte and the data, hence 3 + size. The
            // first test makes sure that the size byte itself exists.
            if (at + 1 >= d.size() || at + 3 + std::size_t(d[at + 1]) > d.size())
                return fail(error, "long item cut short at byte " + std::to_string(at));
            const std::size_t size = d[at + 1];
            at += 3 + size;
            continue;
        }
        // Size code 3 means four data bytes; codes 0 to 2 are the byte count itself.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (at + 1 + size > d.size())
            return fail(error, "item cut short at byte " + std::to_string(at));
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= std::uint32_t(d[at + 1 + i]) << (8 * i);
        // Prefix 0x95 gives size 1, type 1, tag 9: a report count. Tag 9 with type 0 is an Output
        // item, so the tag means nothing without the type.
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (type == kMain && tag == kTagOutput) {
            // Several Output items under one id add up, and the product is taken in 64 bits
            // because both factors can fill 32.
            outputBits[globals.reportId] += std::uint64_t(globals.reportSize) * globals.reportCount;
        } else if (type == kGlobal) {
            switch (tag) {
            case kTagReportSize: globals.reportSize = value; break;
            case kTagReportCount: globals.reportCount = value; break;
            case kTagReportId:
                if (value == 0 || value > 255)
                    return fail(error, "report id " + std::to_string(value) + " at byte " + std::to_string(at));
                globals.reportId = value;
                break;
            case kTagPush: stack.push_back(globals); break;
            case kTagPop:
                if (stack.empty())
                    return fail(error, "pop without push at byte " + std::to_string(at));
                globals = stack.back();
                stack.pop_back();
                break;
            default: break;
            }
        }
        at += 1 + size;
    }
    std::uint64_t longest = 0;
    for (const auto& [id, bits] : outputBits)
        longest = std::max(longest, bits);
    if (longest == 0)
        return std::size_t{0};
    // Rounds up to whole bytes and adds the id byte: 64 fields of 8 bits are 512 bits, so 64 + 1 =
    // 65.
    return static_cast<std::size_t>((longest + 7) / 8 + 1);
}

}  // namespace hvx::updater
