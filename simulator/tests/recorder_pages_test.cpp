// The recorder's vendor pages on the wire, checked byte for byte against
// answers written out by hand from the page layouts.

#include "simulator/recorder_pages.h"
#include "simulator/sim_folder.h"
#include "simulator/virtual_recorder.h"
#include "test_support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace hvx::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the file in binary mode, so no platform translates line ends and a before-and-after
// comparison sees each byte. A file that cannot be opened gives an empty string.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Bytes zeros(std::size_t n) { return Bytes(n, 0); }
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An R45 with every field set to something recognisable.
RecorderState sample_state() {
    RecorderState s = factory_state("R45");
    s.firmware = "V2.1";
    s.clock = 1803902400;  // 0x6B855DC0
    s.zone_offset = 3600;
    s.daylight = 1;
    for (std::size_t i = 0; i < 48; ++i)
        s.settings[i] = std::uint8_t(i);
    // Byte 0 is the schedule kind and byte 1 the chunk's index. The last three bytes pack four
    // six-bit codes, lowest first: 1 + 2*64 + 3*4096 + 4*262144 = 0x103081, stored little-endian
    // as 81 30 10.
    s.chunks[1] = {3, 1, 0x78, 0x56, 0x34, 0x12, 0x81, 0x30, 0x10};  // slot codes 1, 2, 3, 4 in group 0
    return s;
}

// Gives each test its own bus folder with one recorder, "cam", in the sample state. sense and
// select open the device anew for each command, so a change made by one reaches the next only
// through the state file.
class RecorderPages : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(add("cam", sample_state()), ""); }
    std::string add(const std::string& name, std::optional<RecorderState> state, bool card = true) {
        SimFolder::CreateOptions o;
        o.state = std::move(state);
        o.card = card;
        return bus.create(name, o);
    }
    std::unique_ptr<SimDevice> open(const std::string& name) { return bus.open_device(bus.find(name)->description); }
    // Sends MODE SENSE(6): byte 2 is the page, byte 3 the sub-page and byte 4 the allocation
    // length. The host's own buffer stays at 63 bytes, so a smaller allocation is what cuts the
    // answer.
    ScsiReply sense(std::uint8_t page, std::uint8_t sub = 0, std::uint8_t allocation = 63, const std::string& name = "cam") {
        return open(name)->execute({0x1A, 0, page, sub, allocation, 0}, {}, 63);
    }
    // Sends MODE SELECT(6). length is the size announced in byte 4 and is independent of the bytes
    // sent, which are padded with zeros to at least 63.
    ScsiReply select(const Bytes& list, std::uint8_t length = 63, const std::string& name = "cam") {
        Bytes out = list;
        out.resize(std::max<std::size_t>(out.size(), 63), 0);  // the host always sends its 63-byte buffer
        return open(name)->execute({0x15, 0, 0, 0, length, 0}, out, 0);
    }

    testing::temp_folder dir;
    SimFolder bus{dir.path()};
};

TEST_F(RecorderPages, ModeSenseAnswersCarryHeaderPageHeaderAndPage) {
    // The answer has 38 bytes, and byte 0 counts those after itself: 0x25 = 37. The page is 0x20 =
    // 32 bytes: one zero, 15 for the model, one for the firmware length and 15 for the firmware.
    const Bytes info = cat({{0x25, 0, 0, 0, 0x27, 0x20},
                            {0x00, 'R', '4', '5'}, zeros(12),
                            {4, 'V', '2', '.', '1'}, zeros(11)});
    // The fields are little-endian: C0 5D 85 6B is 0x6B855DC0 and 10 0E 00 00 is 3600. With the
    // daylight field they make 12 bytes (0x0C), and 18 bytes in all give 0x11 in byte 0.
    const Bytes clock = {0x11, 0, 0, 0, 0x24, 0x0C, 0xC0, 0x5D, 0x85, 0x6B, 0x10, 0x0E, 0, 0, 1, 0, 0, 0};
    Bytes settings = {0x35, 0, 0, 0, 0x25, 0x30};
    for (int i = 0; i < 48; ++i)
        settings.push_back(std::uint8_t(i));
    const Bytes chunk1 = cat({{0x35, 0, 0, 0, 0x28, 0x30, 3, 1, 0x78, 0x56, 0x34, 0x12, 0x81, 0x30, 0x10}, zeros(39)});
    const Bytes chunk2 = cat({{0x35, 0, 0, 0, 0x28, 0x30, 3, 2}, zeros(46)});

    const struct {
        std::uint8_t page, sub;
        Bytes expected;
    } cases[] = {{0x27, 0, info}, {0x24, 0, clock}, {0x25, 0, settings}, {0x28, 1, chunk1}, {0x28, 2, chunk2}};
    for (const auto& c : cases) {
        auto reply = sense(c.page, c.sub);
        EXPECT_EQ(reply.status, 0) << int(c.page);
        EXPECT_EQ(reply.data, c.expected) << "page " << int(c.page) << "/" << int(c.sub);
    }

    // Byte 0 still says 0x11 in the shortened answer: it gives the length of the whole answer, not
    // of the part returned.
    auto cut = sense(0x24, 0, 8);
    EXPECT_EQ(cut.data, Bytes(clock.begin(), clock.begin() + 8)) << "allocation length cuts the answer";
    EXPECT_EQ(open("cam")->execute({0x1A, 0, 0x25, 0, 63, 0}, {}, 10).data.size(), 10u) << "so does the host's buffer";
    EXPECT_EQ(sense(0x24, 0, 0).status, 0);
    EXPECT_TRUE(sense(0x24, 0, 0).data.empty());
}

TEST_F(RecorderPages, InfoPageFieldsAtTheirLimits) {
    RecorderState s = factory_state("HVX21");
    s.model = "ABCDEFGHIJKLMNO";  // fills the field: no terminator
    s.firmware = "123456789012345";
    s.firmware_length = 200;      // a firmware that claims more than the page holds
    ASSERT_EQ(add("full", s), "");
    auto reply = sense(0x27, 0, 63, "full");
    ASSERT_EQ(reply.data.size(), 38u);
    // The model starts at byte 7, after the 6-byte header and the page's first byte, and its 15
    // bytes end just before the firmware length at 22. That byte is passed on as 200 although just
    // 15 bytes of firmware follow.
    EXPECT_EQ(std::string(reply.data.begin() + 7, reply.data.begin() + 22), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(reply.data[22], 200);
    EXPECT_EQ(std::string(reply.data.begin() + 23, reply.data.end()), "123456789012345");
}

TEST_F(RecorderPages, ModeSelectWritesEachWritablePageAndTheStateFileShowsIt) {
    // B0 B9 FF FF is 0xFFFFB9B0 read little-endian, which is -18000 in two's complement, so the
    // test covers a negative zone as well.
    const Bytes clock = {0x00, 0x00, 0x00, 0x70, 0xB0, 0xB9, 0xFF, 0xFF, 0, 0, 0, 0};  // 0x70000000, -18000
    Bytes settings(48, 0xFF);
    settings[9] = 5;
    Bytes chunk = cat({{3, 2, 1, 2, 3, 4, 0x3F, 0, 0}, zeros(39)});

    for (auto [page, bytes] : {std::pair{std::uint8_t(0x24), clock}, {0x25, settings}, {0x28, chunk}}) {
        auto reply = select(mode_select_list(page, bytes));
        EXPECT_EQ(reply.status, 0) << int(page);
    }
    EXPECT_EQ(sense(0x24).data, cat({{0x11, 0, 0, 0, 0x24, 0x0C}, clock}));
    EXPECT_EQ(sense(0x25).data, cat({{0x35, 0, 0, 0, 0x25, 0x30}, settings}));
    EXPECT_EQ(sense(0x28, 2).data, cat({{0x35, 0, 0, 0, 0x28, 0x30}, chunk})) << "the chunk went to its own index";
    EXPECT_EQ(sense(0x28, 1).data[7], 1) << "other chunks untouched";

    // The line breaks on both sides of the first three patterns make them match whole lines, so a
    // longer number cannot pass for the expected one.
    std::string text = read_file(bus.state_file("cam"));
    EXPECT_NE(text.find("\nclock=1879048192\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nzone_offset=-18000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ndaylight=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nchunk2=03 02 01 02 03 04 3f 00"), std::string::npos) << text;
    for (const auto& entry : std::filesystem::directory_iterator(bus.device_folder("cam")))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "temporary file left behind";
}

TEST_F(RecorderPages, WritesSurviveARestartOfTheDevice) {
    Bytes settings(48, 7);
    ASSERT_EQ(select(mode_select_list(0x25, settings)).status, 0);
    // A new folder object and a new device: nothing is kept in memory between commands.
    SimFolder again(dir.path());
    auto device = again.open_device(again.find("cam")->description);
    auto reply = device->execute({0x1A, 0, 0x25, 0, 63, 0}, {}, 63);
    EXPECT_EQ(Bytes(reply.data.begin() + 6, reply.data.end()), settings);
    EXPECT_EQ(again.recorder_state("cam")->settings[0], 7);

    // And an edit of the file by hand shows up at the next command.
    auto s = *again.recorder_state("cam");
    // Changes the stored state while device stays open. The next command must answer with the new
    // value, so an open device cannot go on using the state it read earlier.
    s.clock = 1;
    ASSERT_EQ(again.write_recorder_state("cam", s), "");
    EXPECT_EQ(device->execute({0x1A, 0, 0x24, 0, 63, 0}, {}, 63).data[6], 1);
}

struct Rejection {
    const char* what;
    Bytes cdb;
    Bytes data_out;
    std::uint8_t key, asc;
    Bytes sense_key_specific;  // bytes 15-17; empty: not checked to be set (must be zero)
};

TEST_F(RecorderPages, RejectionsCarryFixedFormatSenseAndChangeNothing) {
    // Builds a full-length list: a 4-byte header, the page code, the page length and the page
    // filled with 0x11. The filler differs from the stored values, so a refused list that was
    // written anyway would change the state file.
    auto list = [](std::uint8_t page, std::size_t size) { return mode_select_list(page, Bytes(size, 0x11)); };
    auto patched = [&](Bytes l, std::size_t at, std::uint8_t v) {
        l[at] = v;
        return l;
    };
    const Bytes sel = {0x15, 0, 0, 0, 63, 0};
    // The last three bytes point at the field at fault. In the first of them 0x80 marks them
    // valid, 0x40 means the command block rather than the parameter list, and 0x08 says the low
    // three bits name a bit. CD 00 02 is therefore bit 5 of command byte 2, CF 00 02 its bit 7,
    // where the page control starts (0x64 is control 1 with page 0x24), and 80 00 05 is byte 5 of
    // the list.
    const Rejection cases[] = {
        {"unknown opcode", {0x00, 0, 0, 0, 0, 0}, {}, 0x05, 0x20, {}},
        {"READ(10)", {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {}, 0x05, 0x20, {}},
        {"sense: unknown page", {0x1A, 0, 0x3F, 0, 63, 0}, {}, 0x05, 0x24, {0xCD, 0, 2}},
        {"sense: changeable values", {0x1A, 0, 0x64, 0, 63, 0}, {}, 0x05, 0x24, {0xCF, 0, 2}},
        {"sense: saved values", {0x1A, 0, 0xE4, 0, 63, 0}, {}, 0x05, 0x24, {0xCF, 0, 2}},
        {"sense: sub-page on the clock page", {0x1A, 0, 0x24, 1, 63, 0}, {}, 0x05, 0x24, {0xC0, 0, 3}},
        {"sense: chunk 3", {0x1A, 0, 0x28, 3, 63, 0}, {}, 0x05, 0x24, {0xC0, 0, 3}},
        {"select: info page is read only", sel, list(0x27, 32), 0x05, 0x26, {0x80, 0, 4}},
        {"select: unknown page", sel, list(0x30, 12), 0x05, 0x26, {0x80, 0, 4}},
        {"select: page length byte", sel, patched(list(0x24, 12), 5, 11), 0x05, 0x26, {0x80, 0, 5}},
        {"select: byte 0", sel, patched(list(0x24, 12), 0, 12), 0x05, 0x26, {0x80, 0, 0}},
        {"select: block descriptor length", sel, patched(list(0x25, 48), 3, 8), 0x05, 0x26, {0x80, 0, 3}},
        {"select: chunk index 3", sel, patched(list(0x28, 48), 7, 3), 0x05, 0x26, {0x80, 0, 7}},
        {"select: list shorter than the page", {0x15, 0, 0, 0, 10, 0}, list(0x24, 12), 0x05, 0x1A, {}},
        {"select: host sent less than announced", {0x15, 0, 0, 0, 63, 0}, list(0x24, 12), 0x05, 0x1A, {}},
    };
    const std::string before = read_file(bus.state_file("cam"));
    for (const auto& c : cases) {
        Bytes out = c.data_out;
        // Padding to the host's 63 bytes would hide the short transfer, so that one case keeps its
        // 18 bytes against the 63 announced.
        if (c.what != std::string("select: host sent less than announced") && !out.empty())
            out.resize(63, 0);
        auto reply = open("cam")->execute(c.cdb, out, 63);
        EXPECT_EQ(reply.status, 2) << c.what;
        ASSERT_EQ(reply.sense.size(), 18u) << c.what;
        EXPECT_EQ(reply.sense[0], 0x70) << c.what;
        EXPECT_EQ(reply.sense[2], c.key) << c.what;
        EXPECT_EQ(reply.sense[7], 10) << c.what;
        EXPECT_EQ(reply.sense[12], c.asc) << c.what;
        EXPECT_EQ(reply.sense[13], 0) << c.what;
        Bytes sks(reply.sense.begin() + 15, reply.sense.end());
        EXPECT_EQ(sks, c.sense_key_specific.empty() ? Bytes(3, 0) : c.sense_key_specific) << c.what;
        EXPECT_TRUE(reply.data.empty()) << c.what;
    }
    EXPECT_EQ(read_file(bus.state_file("cam")), before);
}

TEST_F(RecorderPages, ChunkRangeFollowsTheModel) {
    ASSERT_EQ(add("kind2", std::nullopt), "");  // R42: one chunk
    SimFolder::CreateOptions o;
    // No state is given here, so the model comes from the description. create moves it into the
    // state file, and the checks at the end find it gone from the description.
    o.description.extra["model"] = "R41";
    ASSERT_EQ(bus.create("plain", o), "");

    EXPECT_EQ(sense(0x28, 0, 63, "kind2").data[6], 2) << "kind byte";
    EXPECT_EQ(sense(0x28, 1, 63, "kind2").status, 2);
    // The list names chunk 1 in the page's second byte. An R45 would take that index, but an R42
    // has chunk 0 alone, so the limit depends on the model of the device.
    auto chunk1 = mode_select_list(0x28, cat({{2, 1}, zeros(46)}));
    EXPECT_EQ(select(chunk1, 63, "kind2").status, 2);

    auto r41 = sense(0x28, 0, 63, "plain");
    EXPECT_EQ(r41.status, 0) << "a recorder without a schedule still answers chunk 0";
    EXPECT_EQ(r41.data, cat({{0x35, 0, 0, 0, 0x28, 0x30}, zeros(48)}));
    EXPECT_EQ(bus.recorder_state("plain")->model, "R41") << "model taken from the description";
    EXPECT_EQ(bus.find("plain")->description.extra.count("model"), 0u) << "the state file alone keeps the model";
}

TEST_F(RecorderPages, WithoutACardPagesAreNotReadyButInquiryAnswers) {
    ASSERT_EQ(add("nocard", std::nullopt, false), "");
    const std::string before = read_file(bus.state_file("nocard"));
    for (const auto& reply : {sense(0x27, 0, 63, "nocard"), select(mode_select_list(0x25, Bytes(48, 1)), 63, "nocard")}) {
        EXPECT_EQ(reply.status, 2);
        ASSERT_EQ(reply.sense.size(), 18u);
        EXPECT_EQ(reply.sense[2], 0x02) << "NOT READY";
        EXPECT_EQ(reply.sense[12], 0x3A) << "MEDIUM NOT PRESENT";
    }
    EXPECT_EQ(open("nocard")->execute({0x12, 0, 0, 0, 36, 0}, {}, 36).status, 0);
    EXPECT_EQ(read_file(bus.state_file("nocard")), before);

    ASSERT_EQ(bus.insert_card("nocard"), "");
    EXPECT_EQ(sense(0x27, 0, 63, "nocard").status, 0);
}

TEST_F(RecorderPages, UnreadableStateFileIsAMediumErrorAndIsNotOverwritten) {
    {
        // The inner block closes the stream, so the bad text is on disk before it is read back.
        // Its second line holds a clock that does not parse.
        std::ofstream out(bus.state_file("cam"), std::ios::trunc);
        out << "model=R45\nclock=yesterday\n";
    }
    const std::string before = read_file(bus.state_file("cam"));
    auto read = sense(0x24);
    // Even a valid write is refused. A page replaces just one part of the state, and the rest
    // cannot be read from a broken file, so saving would lose what the file still holds.
    auto write = select(mode_select_list(0x24, Bytes(12, 0)));
    for (const auto& reply : {read, write}) {
        EXPECT_EQ(reply.status, 2);
        EXPECT_EQ(reply.sense[2], 0x03) << "MEDIUM ERROR";
        EXPECT_EQ(reply.sense[12], 0x11) << "UNRECOVERED READ ERROR";
    }
    EXPECT_EQ(read_file(bus.state_file("cam")), before);
    std::string err;
    EXPECT_FALSE(bus.recorder_state("cam", &err));
    EXPECT_NE(err.find(":2: clock"), std::string::npos) << err;
}

TEST_F(RecorderPages, PlainDiskHasNoVendorPages) {
    SimFolder::CreateOptions o;
    o.description.kind = "disk";
    o.description.vendor = "GENERIC";
    ASSERT_EQ(bus.create("stick", o), "");
    // A disk gets no state file, and its refusals match a recorder's for an unknown page: 0x24 for
    // the command block, 0x26 for the parameter list.
    EXPECT_FALSE(std::filesystem::exists(bus.state_file("stick")));
    EXPECT_EQ(sense(0x27, 0, 63, "stick").sense[12], 0x24);
    EXPECT_EQ(select(mode_select_list(0x25, Bytes(48, 1)), 63, "stick").sense[12], 0x26);
}

TEST_F(RecorderPages, EmptyParameterListIsAcceptedAndChangesNothing) {
    const std::string before = read_file(bus.state_file("cam"));
    // The padding still sends 63 zero bytes; the announced length of 0 decides that there is no
    // list to check or write.
    EXPECT_EQ(select({}, 0).status, 0);
    EXPECT_EQ(read_file(bus.state_file("cam")), before);
}

}  // namespace
}  // namespace hvx::sim
