#include "simulator/device_description.h"
#include "simulator/key_value_text.h"

#include <gtest/gtest.h>

namespace hvx::sim {
namespace {

std::string Values(const std::string& text) {
    std::vector<KeyValueLine> lines;
    EXPECT_FALSE(parse_key_value_lines(text, lines)) << text;
    std::string out;
    for (const auto& line : lines)
        out += line.key + "=" + line.value + "\n";
    return out;
}

// Files written on Windows end their lines in CR LF, and a file converted
// twice in CR CR LF: every carriage return at a line's end belongs to the
// line end. Inside a value a carriage return is kept.
TEST(KeyValueText, CarriageReturnsAtTheLineEndAreTheLineEnd) {
    struct Case {
        const char* text;
        const char* values;
    } cases[] = {
        {"a=x\n", "a=x\n"},
        {"a=x\r\n", "a=x\n"},
        {"a=x\r\r\n", "a=x\n"},
        {"a=x\r\r\r", "a=x\n"},
        {"a=x \r\n", "a=x \n"},  // blanks are part of the value
        {"a=x\ry\r\n", "a=x\ry\n"},
        {"a=\r\n", "a=\n"},
        {"# note\r\n\r\nb = 1\r\n", "b= 1\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Values(c.text), c.values) << c.text;
}

// Reading a file and writing it again gives the same file, however often it
// is done: no carriage return is lost on each rewrite.
TEST(KeyValueText, RewritingADescriptionGivesTheSameFile) {
    const char* texts[] = {
        "kind=player\nvendor=HVX\r\nproduct=DVR\r\r\n",
        "vendor=HVX\r\r\r\nmodel=R45\r\r\n",
        "vendor=HV\rX\nnote=a\r\rb\r\r\n",
        "product=DVR  \r\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        DeviceDescription first;
        ASSERT_FALSE(parse_description(text, first));
        std::string written = first.to_text();
        for (int round = 0; round < 3; ++round) {
            DeviceDescription again;
            ASSERT_FALSE(parse_description(written, again));
            EXPECT_EQ(again.to_text(), written) << "round " << round;
            EXPECT_EQ(again.vendor, first.vendor);
            EXPECT_EQ(again.product, first.product);
            EXPECT_EQ(again.extra, first.extra);
            written = again.to_text();
        }
    }
}

}  // namespace
}  // namespace hvx::sim
