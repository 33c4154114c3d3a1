/*
 * Tests the description parser, the device folder and the recorder without real hardware. Bad
 * description lines must be reported by their number. A SimFolder is then taken from creation
 * through unplugging and card removal to destruction, each step building on the state the previous
 * ones left. Last, the recorder is sent raw SCSI command blocks, and its status, data and sense
 * bytes are compared.
 */
#include "simulator/sim_folder.h"
#include "simulator/virtual_recorder.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

namespace hvx::sim {
namespace {

TEST(DeviceDescriptionParsing, RejectsBadLinesWithTheirNumber) {
    const std::pair<const char*, int> bad[] = {
        {"kind=printer", 1}, {"# c\nletter=e", 2}, {"letter=EF", 1}, {"drive_type=floppy", 1},
        {"vendor=TOOLONGVENDOR", 1}, {"justtext", 1}, {"=x", 1}, {"vendor_padding=tabs", 1},
    };
    for (auto [text, line] : bad) {
        DeviceDescription d;
        auto error = parse_description(text, d);
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->line, line) << text;
    }
    DeviceDescription d;
    // An empty result means success. The key vendor fills a field of its own, while model is kept
    // in extra.
    EXPECT_FALSE(parse_description("vendor=HVX \nmodel=R45\n", d));
    EXPECT_EQ(d.vendor, "HVX ") << "values keep their blanks";
    EXPECT_EQ(d.extra.at("model"), "R45");
}

TEST(SimFolderTest, LifecycleOfADevice) {
    testing::temp_folder dir;
    SimFolder bus(dir.path() / "bus");
    // No letter is given in these options, so create() hands out D and then E.
    SimFolder::CreateOptions o;
    ASSERT_EQ(bus.create("a", o), "");
    ASSERT_EQ(bus.create("b", o), "");
    auto list = bus.list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].description.letter, 'D');
    EXPECT_EQ(list[1].description.letter, 'E');
    EXPECT_TRUE(list[0].plugged);

    EXPECT_NE(bus.create("a", o), "") << "duplicate name";
    // From here the letter is a demand: E belongs to b, so the call is refused instead of picking
    // another letter.
    o.letter_given = true;
    o.description.letter = 'E';
    EXPECT_NE(bus.create("c", o), "") << "letter taken";
    EXPECT_NE(bus.create("../evil", o), "") << "names cannot leave the folder";

    auto held = bus.open_device(bus.find("a")->description);
    EXPECT_TRUE(held->present());
    EXPECT_EQ(bus.unplug("a"), "");
    EXPECT_FALSE(held->present()) << "a device held across an unplug learns of it";
    EXPECT_NE(bus.unplug("a"), "");
    EXPECT_EQ(bus.plugged().size(), 1u);
    EXPECT_EQ(bus.plug("a"), "");
    EXPECT_NE(bus.plug("a"), "");
    EXPECT_NE(bus.plug("nobody"), "");

    EXPECT_EQ(bus.remove_card("a"), "");
    // Without its card the device can still be opened, but it has no medium.
    EXPECT_FALSE(bus.open_device(bus.find("a")->description)->medium());
    EXPECT_NE(bus.remove_card("a"), "");
    EXPECT_EQ(bus.insert_card("a"), "");
    EXPECT_TRUE(bus.open_device(bus.find("a")->description)->medium());

    EXPECT_EQ(bus.destroy("a"), "");
    EXPECT_EQ(bus.list().size(), 1u);
}

TEST(VirtualRecorderTest, InquiryAnswerAndUnknownCommands) {
    DeviceDescription d;
    VirtualRecorder recorder(d, "/nonexistent");
    auto reply = recorder.execute({0x12, 0, 0, 0, 63, 0}, {}, 63);
    ASSERT_EQ(reply.status, 0);
    ASSERT_EQ(reply.data.size(), 36u);
    EXPECT_EQ(reply.data[1], 0x80) << "removable";
    // The explicit length 8 keeps the NULs that pad the vendor; the product is padded with blanks
    // instead.
    EXPECT_EQ(std::string(reply.data.begin() + 8, reply.data.begin() + 16), std::string("HVX\0\0\0\0\0", 8));
    EXPECT_EQ(std::string(reply.data.begin() + 16, reply.data.begin() + 36), "DVR             0100");

    EXPECT_EQ(recorder.execute({0x12, 0, 0, 0, 5, 0}, {}, 63).data.size(), 5u) << "allocation length";
    auto evpd = recorder.execute({0x12, 1, 0x80, 0, 63, 0}, {}, 63);
    EXPECT_EQ(evpd.status, 2);
    auto unknown = recorder.execute({0xEE, 0, 0, 0, 0, 0}, {}, 0);
    EXPECT_EQ(unknown.status, 2);
    ASSERT_EQ(unknown.sense.size(), 18u);
    // Sense key 5 is ILLEGAL REQUEST, and 0x20 at byte 12 means an invalid operation code.
    EXPECT_EQ(unknown.sense[2], 0x05);
    EXPECT_EQ(unknown.sense[12], 0x20);
    EXPECT_FALSE(recorder.medium()) << "no card folder";
}

}  // namespace
}  // namespace hvx::sim
