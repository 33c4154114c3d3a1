// Replaying a recording: the reader's refusals, how a sent command is held
// against the recorded one, and a replay device walked across processes'
// worth of opens with its outcome.

#include "simulator/replay/recording_check.h"
#include "simulator/replay/replay_device.h"
#include "simulator/replay/replay_matching.h"
#include "simulator/replay/replay_setup.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hvx::sim::replay {
namespace {

// The recordings built below begin with this line, since the reader takes the first line as the
// header and refuses the file if that is absent or names version 2.
const std::string kHeader = R"({"op":"recording","format":"hvx-device-traffic","version":1,"data":false})";

// INQUIRY (36 bytes in), MODE SELECT of 4 bytes out, READ(10) of one sector
// kept as a digest of zeros.
const std::string kInquiry =
    R"({"op":"scsi","device":"volume E","cdb":"120000002400","direction":"in","length":36,"timeout":30,)"
    R"("transport":"ok","status":0,"sense":"","residual":32,"in":"00800202","us":5})";
// A command the device refused is recorded as an answer too: transport is ok, and status 2 comes
// with 16 bytes of sense, key 5 and code 0x26. Byte 4 of cdb announces the 4 bytes in out.
const std::string kSelect =
    R"({"op":"scsi","device":"volume E","cdb":"150000000400","direction":"out","length":4,"timeout":30,)"
    R"("out":"0a0b0c0d","transport":"ok","status":2,"sense":"700005000000000a0000000026000000","residual":0,"us":5})";

Record record_of(const std::string& line) {
    Record r;
    r.line = 7;
    EXPECT_FALSE(parse_record(line, r)) << line;
    return r;
}

TEST(RecordingReader, RefusesWhatIsNotAVersionOneRecording) {
    // Each text stands with a part of the message it must give. The first three fail at the
    // header, the others at a line after it: a cut-off object, a repeated key, a fraction, an
    // array and an object without op.
    const std::pair<std::string, std::string> cases[] = {
        {"", "empty"},
        {"{\"op\":\"scsi\"}", "first line must be the header"},
        {R"({"op":"recording","format":"hvx-device-traffic","version":2})", "format version 2"},
        {kHeader + "\n{\"op\":\"letters\",\"letters\":\"E\"", "expected ',' or '}'"},
        {kHeader + "\n{\"op\":\"x\",\"op\":\"y\"}", "appears twice"},
        {kHeader + "\n{\"length\":1.5,\"op\":\"scsi\"}", "integers"},
        {kHeader + "\n[1]", "JSON object"},
        {kHeader + "\n{\"device\":\"volume E\"}", "no \"op\""},
    };
    for (const auto& [text, why] : cases) {
        Recording r;
        auto error = read_recording(text, r);
        ASSERT_TRUE(error) << text;
        EXPECT_NE(error->message.find(why), std::string::npos) << text << "\n -> " << error->message;
    }
    Recording r;
    ASSERT_FALSE(read_recording(kHeader + "\n\n" + kInquiry + "\n", r));
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].line, 3) << "lines count from the header, blank ones too";
}

TEST(RecordingCheck, NamesTheLineAndTheMissingField) {
    Recording r;
    ASSERT_FALSE(read_recording(kHeader + "\n" + kInquiry + "\n" +
                                    R"({"op":"scsi","device":"volume E","cdb":"12zz","direction":"in"})" + "\n" +
                                    R"({"op":"teleport"})" + "\n",
                                r));
    // read_recording has let through a cdb that is not hex and an unknown op, as both lines are
    // well-formed JSON with an op. Looking at the fields each kind of line needs is left to
    // check_recording, which collects problems instead of stopping at the first.
    auto summary = check_recording(r);
    ASSERT_FALSE(summary.problems.empty());
    EXPECT_EQ(summary.problems.front(), "line 3: scsi needs \"cdb\", hex bytes");
    EXPECT_EQ(summary.problems.back(), "line 4: unknown kind of line \"teleport\"");
    // Two lines name the volume, but it is listed once. There is no letters line here, so the
    // letter comes from the name "volume E".
    EXPECT_EQ(summary.devices, std::vector<std::string>{"volume E"});
    EXPECT_EQ(recorded_letter(r), 'E');
}

TEST(ReplayMatching, FirstDifferenceOfASentCommand) {
    struct Case {
        const std::string* recorded;
        std::vector<std::uint8_t> cdb, out;
        std::size_t in;
        std::string difference;  // a part of the message; empty: they agree
    };
    // The second case shows the order of the checks: the command block and the transfer size both
    // differ (0x60 is 96), and the message names the block. The fourth sends the recorded block,
    // so there the size is reported.
    const Case cases[] = {
        {&kInquiry, {0x12, 0, 0, 0, 0x24, 0}, {}, 36, ""},
        {&kInquiry, {0x12, 0, 0, 0, 0x60, 0}, {}, 96,
         "line 7 of the recording: the command block byte 4 is 0x60, the recording has 0x24 "
         "(sent 12 00 00 00 60 00, recorded 12 00 00 00 24 00)"},
        {&kInquiry, {0x12, 0, 0, 0, 0x24, 0, 0}, {}, 36, "the command block is 7 bytes, the recording's 6"},
        {&kInquiry, {0x12, 0, 0, 0, 0x24, 0}, {}, 96, "moves 96 bytes from the device, the recorded one 36 bytes"},
        {&kSelect, {0x15, 0, 0, 0, 4, 0}, {0x0a, 0x0b, 0x0c, 0x0d}, 0, ""},
        {&kSelect, {0x15, 0, 0, 0, 4, 0}, {0x0a, 0x0b, 0xff, 0x0d}, 0,
         "the data sent byte 2 is 0xff, the recording has 0x0c"},
    };
    for (const Case& c : cases) {
        std::string got = scsi_difference(record_of(*c.recorded), c.cdb, c.out, c.in);
        // An empty text would be found in every string, so agreement needs its own check for
        // equality.
        if (c.difference.empty())
            EXPECT_EQ(got, "") << spaced_hex(c.cdb);
        else
            EXPECT_NE(got.find(c.difference), std::string::npos) << got;
    }
}

TEST(ReplayMatching, AnswersFromBytesDigestsOrNotAtAll) {
    // The lookup takes a digest and a size and returns the bytes that match, if it has them. This
    // one has none, so the answer must come from the record alone.
    auto none = [](const std::string&, std::size_t) { return std::optional<std::vector<std::uint8_t>>(); };
    ScsiAnswer select = recorded_answer(record_of(kSelect), none);
    EXPECT_EQ(select.reply.status, 2);
    EXPECT_EQ(select.reply.sense.size(), 16u);

    const std::string zeros = digest(std::vector<std::uint8_t>(512, 0));
    const std::string written = digest(std::vector<std::uint8_t>(512, 0x5a));
    auto read10 = [](const std::string& d) {
        return record_of(R"({"op":"scsi","device":"volume E","cdb":"28000000000000000100","direction":"in",)"
                         R"("length":512,"timeout":30,"transport":"ok","status":0,"sense":"","residual":0,"in_digest":")" +
                         d + "\"}");
    };
    // A digest of zeros is answered without the lookup, as the recorded length is enough to make
    // the bytes. The digest of the 0x5a bytes cannot be turned back into data, so the same call
    // reports a difference.
    EXPECT_EQ(recorded_answer(read10(zeros), none).reply.data, std::vector<std::uint8_t>(512, 0));
    ScsiAnswer unknown = recorded_answer(read10(written), none);
    EXPECT_NE(unknown.difference.find("only a digest"), std::string::npos) << unknown.difference;
    ScsiAnswer sent_before = recorded_answer(read10(written), [&](const std::string& d, std::size_t) {
        return d == written ? std::optional(std::vector<std::uint8_t>(512, 0x5a)) : std::nullopt;
    });
    EXPECT_EQ(sent_before.reply.data, std::vector<std::uint8_t>(512, 0x5a));
}

class ReplayBus : public ::testing::Test {
protected:
    void SetUp() override {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when create_replay reads it.
        std::ofstream(file, std::ios::binary) << kHeader << "\n" << R"({"op":"letters","letters":"E"})" << "\n"
                                              << kInquiry << "\n" << kSelect << "\n";
        ASSERT_EQ(create_replay(bus, "rec", file), "");
    }
    ScsiReply send(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& out, std::size_t in) {
        auto entries = bus.plugged();
        EXPECT_EQ(entries.size(), 1u);
        // A device opened anew for each command, as separate programs would.
        return bus.open_device(entries.at(0))->execute(cdb, out, in);
    }
    testing::temp_folder folder;
    std::filesystem::path file = folder.path() / "r.jsonl";
    SimFolder bus{folder.path() / "bus"};
};

TEST_F(ReplayBus, WalksTheRecordingAcrossOpens) {
    EXPECT_EQ(bus.plugged().at(0).letter, 'E');
    EXPECT_FALSE(replay_outcome(bus, "rec").complete);
    ScsiReply inquiry = send({0x12, 0, 0, 0, 0x24, 0}, {}, 36);
    EXPECT_FALSE(inquiry.lost);
    // The command asked for 36 bytes and the recorded residual is 32, so 36 - 32 = 4 bytes arrive.
    EXPECT_EQ(inquiry.data, (std::vector<std::uint8_t>{0, 0x80, 2, 2}));
    // A new device object answers this one, and still with the second record, so the position
    // reached is kept outside the object.
    EXPECT_EQ(send({0x15, 0, 0, 0, 4, 0}, {0x0a, 0x0b, 0x0c, 0x0d}, 0).status, 2);
    ReplayOutcome done = replay_outcome(bus, "rec");
    EXPECT_TRUE(done.complete) << done.text;
    // The header and the letters line are not requests, so the four lines count as 2.
    EXPECT_EQ(done.text, "all 2 recorded requests answered as recorded");
}

TEST_F(ReplayBus, ADifferenceEndsTheReplay) {
    EXPECT_TRUE(send({0x12, 0, 0, 0, 0x60, 0}, {}, 96).lost);
    // A device that has left can still be found in plugged and opened; present and the lost flag
    // tell that it is gone. The next line sends the very command the recording holds, and even
    // that does not bring it back.
    EXPECT_TRUE(bus.open_device(bus.plugged().at(0))->present() == false) << "the device has left";
    EXPECT_TRUE(send({0x12, 0, 0, 0, 0x24, 0}, {}, 36).lost) << "and stays away";
    ReplayOutcome outcome = replay_outcome(bus, "rec");
    EXPECT_FALSE(outcome.complete);
    // Searching backwards from position 0 can match just at the start, so this tests that the text
    // begins with these words.
    EXPECT_EQ(outcome.text.rfind("replay difference: line 3 of the recording: the command block byte 4", 0), 0u)
        << outcome.text;
}

// Raw disk requests, each against the next recorded one of its kind: a
// sector written under a digest is read back with the bytes that were sent.
TEST(ReplayRaw, WritesCheckedByDigestAndReadBack) {
    testing::temp_folder folder;
    SimFolder bus(folder.path() / "bus");
    const std::vector<std::uint8_t> sector(512, 0x5a);
    const std::string kept = digest(sector);
    std::ofstream(folder.path() / "r.jsonl", std::ios::binary)
        << kHeader << "\n"
        << R"({"op":"lock","device":"disk-of E","result":0})" << "\n"
        << R"({"op":"write","device":"disk-of E","offset":512,"length":512,"result":0,"data_digest":")" << kept << "\"}\n"
        << R"({"op":"read","device":"disk-of E","offset":512,"length":512,"result":0,"data_digest":")" << kept << "\"}\n";
    ASSERT_EQ(create_replay(bus, "rec", folder.path() / "r.jsonl"), "");
    // Opens the device anew for each request, so the position and the sector written have to carry
    // over from one object to the next.
    auto device = [&] { return bus.open_device(bus.plugged().at(0)); };
    // The cast relies on the one device of this bus having been made by create_replay. The local d
    // owns it until the answer has been returned.
    auto raw = [&](const std::string& op, std::map<std::string, long long> numbers, std::vector<std::uint8_t> data = {}) {
        auto d = device();
        return static_cast<ReplayDevice&>(*d).raw({op, "disk-of E", std::move(numbers), std::move(data), {}});
    };
    EXPECT_FALSE(raw("lock", {}).lost);
    EXPECT_FALSE(raw("write", {{"offset", 512}, {"length", 512}}, sector).lost);
    // The recording holds just a digest of this sector. The bytes come from the write above, whose
    // data had the same digest and was kept for later reads.
    RawAnswer read = raw("read", {{"offset", 512}, {"length", 512}});
    ASSERT_FALSE(read.lost);
    EXPECT_EQ(read.data, sector);
    EXPECT_TRUE(replay_outcome(bus, "rec").complete) << replay_outcome(bus, "rec").text;

    // Completion is not final: one more request after the last record turns a complete replay into
    // a difference.
    EXPECT_TRUE(raw("unlock", {}).lost) << "a request the recording does not hold ends the replay";
    EXPECT_EQ(replay_outcome(bus, "rec").text,
              "replay difference: past the end of the recording: the program asked for an unlock of disk-of E, and "
              "the recording holds no unlock at all");
}

// Reads kept only as digests, answered from an image of the medium when its
// bytes there have the recorded digest: a raw read of the whole disk and a
// READ(10), which addresses the medium by sector.
TEST(ReplayRaw, DigestOnlyReadsFromAnImage) {
    testing::temp_folder folder;
    const std::vector<std::uint8_t> sector(512, 0x5a);
    const std::string kept = digest(sector);
    std::ofstream(folder.path() / "r.jsonl", std::ios::binary)
        << kHeader << "\n"
        << R"({"op":"read","device":"disk-of E","offset":1024,"length":512,"result":0,"data_digest":")" << kept << "\"}\n"
        << R"({"op":"scsi","device":"volume E","cdb":"28000000000200000100","direction":"in","length":512,"timeout":30,)"
        << R"("transport":"ok","status":0,"sense":"","residual":0,"in_digest":")" << kept << "\"}\n";
    // The first image holds the recorded bytes at the sector that is read; the second has 0x5b
    // there, so its digest does not match and the read must be lost instead of answered with wrong
    // data.
    for (std::uint8_t fill : {std::uint8_t(0x5a), std::uint8_t(0x5b)}) {
        SCOPED_TRACE(int(fill));
        std::vector<char> image(2048, 0);
        std::fill(image.begin() + 1024, image.begin() + 1536, char(fill));
        std::ofstream(folder.path() / "medium.img", std::ios::binary).write(image.data(), std::streamsize(image.size()));
        // Each run gets its own bus folder, so the second starts at the first record and not where
        // the run before it ended.
        SimFolder bus(folder.path() / ("bus" + std::to_string(fill)));
        ASSERT_EQ(create_replay(bus, "rec", folder.path() / "r.jsonl", folder.path() / "medium.img"), "");
        auto device = bus.open_device(bus.plugged().at(0));
        auto& replay = static_cast<ReplayDevice&>(*device);
        RawAnswer read = replay.raw({"read", "disk-of E", {{"offset", 1024}, {"length", 512}}, {}, {}});
        if (fill != 0x5a) {
            EXPECT_TRUE(read.lost) << "an image that differs from the recording answers nothing";
            EXPECT_NE(replay_outcome(bus, "rec").text.find("only a digest of these 512 bytes"), std::string::npos);
            continue;
        }
        EXPECT_EQ(read.data, sector);
        // Command bytes 2 to 5 hold sector 2, and 2 * 512 = 1024 is the offset the raw read used,
        // so the same part of the image answers both.
        EXPECT_EQ(device->execute({0x28, 0, 0, 0, 0, 2, 0, 0, 1, 0}, {}, 512).data, sector);
        EXPECT_TRUE(replay_outcome(bus, "rec").complete) << replay_outcome(bus, "rec").text;
    }
}

TEST(ReplayRaw, FirstDifferenceOfARawRequest) {
    // The data is kept in full here, so a difference can name the byte; a digest could tell just
    // that something differs.
    const std::string write =
        R"({"op":"write","device":"disk-of E","offset":512,"length":4,"result":0,"data":"0a0b0c0d"})";
    const std::string layout =
        R"({"op":"set_layout","device":"disk-of E","signature":0,"partitions":["512 1024 1 1 6 0 1"],"result":0})";
    struct Case {
        const std::string* recorded;
        std::string device;
        std::map<std::string, long long> numbers;
        std::vector<std::uint8_t> data;
        std::vector<std::string> partitions;
        std::string difference;
    };
    // The differing cases change one thing at a time: device, offset, data or partition. Bytes of
    // the data count from 0, so 14 against 13 at the end is byte 3, while partition slots count
    // from 1.
    const Case cases[] = {
        {&write, "disk-of E", {{"offset", 512}, {"length", 4}}, {10, 11, 12, 13}, {}, ""},
        {&write, "raw-volume E", {{"offset", 512}, {"length", 4}}, {10, 11, 12, 13}, {}, "a write of raw-volume E, the recording's of disk-of E"},
        {&write, "disk-of E", {{"offset", 1024}, {"length", 4}}, {10, 11, 12, 13}, {}, "with offset 1024, the recording's with 512"},
        {&write, "disk-of E", {{"offset", 512}, {"length", 4}}, {10, 11, 12, 14}, {}, "byte 3 is 0x0e, the recording has 0x0d"},
        {&layout, "disk-of E", {{"signature", 0}}, {}, {"512 1024 1 1 6 0 1"}, ""},
        {&layout, "disk-of E", {{"signature", 0}}, {}, {"512 2048 1 1 6 0 1"},
         "partition slot 1 is \"512 2048 1 1 6 0 1\", the recording's \"512 1024 1 1 6 0 1\""},
    };
    for (const Case& c : cases) {
        std::string got = raw_difference(record_of(*c.recorded), c.device, c.numbers, c.data, c.partitions);
        if (c.difference.empty())
            EXPECT_EQ(got, "");
        else
            EXPECT_NE(got.find(c.difference), std::string::npos) << got;
    }
}

}  // namespace
}  // namespace hvx::sim::replay
