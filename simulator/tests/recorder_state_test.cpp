/*
 * Checks how a recorder's state is built from a model name, written to and read from its key=value
 * state file, and saved on disk. Factory states are the base: the parser gives keys that the text
 * leaves out the factory values of the model it names, and the tests compare its result with such
 * a state. A problem in the text comes back as a line number and a message, which load_state turns
 * into one error text. The last test covers the clock, zone and hex forms of the values.
 */
#include "simulator/recorder_models.h"
#include "simulator/recorder_state.h"
#include "simulator/value_text.h"
#include "test_support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace hvx::sim {
namespace {

TEST(RecorderFactoryState, EachModelKeepsItsScheduleKindAndSettings) {
    const struct {
        const char* model;
        int kind, served;
        std::uint8_t byte1, byte21;  // resolution, PIR: bytes that tell the layouts apart
    } cases[] = {
        {"R41", 0, 1, 0, 0xFF},     {"R42", 2, 1, 0, 0xFF},     {"HVX21", 0, 1, 0, 0xFF},
        {"RVT71", 2, 1, 0, 0xFF},   {"KD-6530", 2, 1, 0, 0xFF}, {"R45", 3, 3, 2, 0xFF},
        {"RWN22", 3, 3, 3, 1},      {"KD-6710", 3, 3, 2, 0xFF}, {"HVX23", 3, 3, 3, 1},
        {"KD6530", 0, 1, 0xFF, 0xFF},  // unknown: no schedule, blank block
    };
    // Nine known models stand against ten rows, the last row being an unknown name. A model added
    // to the list fails here until the count and the table are extended.
    ASSERT_EQ(recorder_models().size(), 9u);
    for (const auto& c : cases) {
        RecorderState s = factory_state(c.model);
        EXPECT_EQ(s.model, c.model);
        EXPECT_EQ(s.schedule_chunks, c.served) << c.model;
        for (int i = 0; i < kMaxChunks; ++i) {
            // A model keeps the chunks of its schedule kind, each headed by kind and index, and
            // the others start with zeros. An R45, kind 3 with three chunks, starts them 03 00, 03
            // 01 and 03 02.
            bool kept = i < chunk_count_of_kind(c.kind);
            EXPECT_EQ(s.chunks[std::size_t(i)][0], kept ? c.kind : 0) << c.model << " chunk " << i;
            EXPECT_EQ(s.chunks[std::size_t(i)][1], kept ? i : 0) << c.model << " chunk " << i;
        }
        EXPECT_EQ(s.settings[1], c.byte1) << c.model;
        EXPECT_EQ(s.settings[21], c.byte21) << c.model;
        EXPECT_EQ(s.settings[47], 0xFF) << c.model;
        if (is_known_model(c.model)) {
            EXPECT_EQ(s.settings[9], 1) << c.model << ": schedule recording off at the factory";
            EXPECT_EQ(s.settings[14], 1) << c.model;
        }
    }
}

TEST(RecorderStateFile, RoundTripKeepsEveryField) {
    RecorderState s = factory_state("RWN22");
    // The text now names a model other than RWN22, so a field missing from it would come back with
    // the factory values of another model and fail the comparison.
    s.model = "R41 ";  // blanks belong to the identifier
    s.firmware = " v 1 ";
    s.firmware_length = 99;
    s.clock = 4294967295u;
    s.zone_offset = -34200;
    s.daylight = -1;
    s.schedule_chunks = 2;
    s.settings[47] = 0;
    s.chunks[2][47] = 0xAB;
    RecorderState back;
    ASSERT_FALSE(parse_state(s.to_text(), back));
    EXPECT_EQ(back, s);
}

TEST(RecorderStateFile, MissingKeysTakeTheModelsFactoryValues) {
    RecorderState s;
    // The CR has to go with the line end; kept as part of the name, it would make the model an
    // unknown one without the R45's factory values.
    ASSERT_FALSE(parse_state("# by hand\nmodel=R45\r\nclock=2030-01-01 00:00:00\n", s));
    RecorderState expected = factory_state("R45");
    expected.clock = 1893456000;
    EXPECT_EQ(s, expected);
}

TEST(RecorderStateFile, BadLinesAreReportedWithTheirNumber) {
    // Lines count from 1, and 0 stands for a fault of the whole text. Some values lie just past a
    // limit: 4294967296 is 2^32, and a firmware length of 256 does not fit its one byte on the
    // info page.
    const std::pair<const char*, int> bad[] = {
        {"clock=5\n", 0},                            // no model
        {"model=R45\nclock=abc", 2},
        {"model=R45\nclock=now", 2},                 // a state file holds a fixed time
        {"model=R45\nclock=4294967296", 2},
        {"model=R45\nmodel=R42", 2},
        {"model=R45\nsettings=00 01", 2},
        {"model=R45\nsettings=zz", 2},
        {"model=R45\nbogus=1", 2},
        {"model=R45\njusttext", 2},
        {"model=ABCDEFGHIJKLMNOP", 1},               // 16 bytes
        {"model=R45\nfirmware_length=256", 2},
        {"model=R45\nschedule_chunks=0", 2},
        {"model=R45\nschedule_chunks=4", 2},
        {"model=R45\nchunk3=00", 2},
        {"model=R45\nzone_offset=+24:00", 2},
        {"model=R45\ndaylight=yes", 2},
    };
    for (auto [text, line] : bad) {
        RecorderState s;
        auto error = parse_state(text, s);
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->line, line) << text << ": " << error->message;
    }
}

TEST(RecorderStateFile, SaveReplacesTheFileWholeAndLoadReportsProblems) {
    testing::temp_folder dir;
    auto file = dir.path() / kStateFile;
    // Starts out non-empty to show that load_state clears it. No state with an empty error means a
    // missing file, while a broken one fills the text, so a caller can tell them apart.
    std::string err = "x";
    EXPECT_FALSE(load_state(file, &err));
    EXPECT_EQ(err, "") << "a missing file is no error";

    RecorderState s = factory_state("HVX23");
    ASSERT_EQ(save_state(file, s), "");
    EXPECT_EQ(load_state(file, &err), s);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u);

    { std::ofstream(file) << "model=HVX23\nsettings=00\n"; }
    EXPECT_FALSE(load_state(file, &err));
    EXPECT_NE(err.find(":2: settings needs 48 bytes, got 1"), std::string::npos) << err;

    EXPECT_NE(save_state(dir.path() / "missing" / kStateFile, s), "");
}

TEST(ValueText, ClockZoneAndHexForms) {
    // 2106-02-07 06:28:15 is the last second an unsigned 32-bit clock can hold; one second more is
    // refused, and so is a time before 1970. Days are checked against the calendar: 29 February
    // passes in 2024 and fails in 2023.
    const std::pair<const char*, std::optional<std::uint32_t>> clocks[] = {
        {"0", 0u},
        {"4294967295", 4294967295u},
        {"2024-01-01 00:00:00", 1704067200u},
        {"2024-01-01T00:00:00Z", 1704067200u},
        {"2106-02-07 06:28:15", 4294967295u},
        {"2106-02-07 06:28:16", std::nullopt},
        {"1969-12-31 23:59:59", std::nullopt},
        {"2024-02-30 00:00:00", std::nullopt},
        {"2024-02-29 12:00:00", 1709208000u},
        {"2023-02-29 12:00:00", std::nullopt},
        {"2024-1-1 0:0:0", std::nullopt},
        {"4294967296", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
    };
    for (auto [text, want] : clocks)
        EXPECT_EQ(parse_clock(text), want) << text;

    // The sign covers the minutes too: -05:30 is -(5*3600 + 30*60) = -19800.
    const std::pair<const char*, std::optional<std::int32_t>> zones[] = {
        {"3600", 3600}, {"+01:00", 3600}, {"-05:30", -19800}, {"+00:00", 0}, {"-18000", -18000},
        {"+24:00", std::nullopt}, {"1h", std::nullopt}, {"+1:00", std::nullopt},
    };
    for (auto [text, want] : zones)
        EXPECT_EQ(parse_zone(text), want) << text;
    EXPECT_EQ(format_zone(-19800), "UTC-05:30");
    EXPECT_EQ(format_utc(1704067200 + 3600), "2024-01-01 01:00:00");
    EXPECT_EQ(format_utc(1709208000), "2024-02-29 12:00:00");
    EXPECT_EQ(format_utc(-3600), "1969-12-31 23:00:00") << "clock 0 in a zone west of UTC";

    // Blanks between bytes are optional, but each byte needs two digits.
    EXPECT_EQ(parse_hex("0a FF\t10"), (std::vector<std::uint8_t>{0x0A, 0xFF, 0x10}));
    EXPECT_EQ(parse_hex("0aff10"), (std::vector<std::uint8_t>{0x0A, 0xFF, 0x10}));
    EXPECT_FALSE(parse_hex("0a f"));
    EXPECT_FALSE(parse_hex("0g"));
    EXPECT_EQ(to_hex({0, 0xAB}), "00 ab");
}

}  // namespace
}  // namespace hvx::sim
