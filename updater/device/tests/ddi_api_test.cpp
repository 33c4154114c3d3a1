/*
 * Checks the device commands without a device. A command is built from its arguments, which may
 * already leave an error in GetLastError(). Prepare() fills the command block, and Payload() gives
 * the data that follows it in the same array. ProcessResponse() then takes made-up answer bytes,
 * and the getters decode them. A short answer is often accepted at first and refused with -3 only
 * by the getter that needs the lacking bytes.
 */
#include "updater/app/kv_cmd_line.h"
#include "updater/app/kv_version_info.h"
#include "updater/device/kv_ddi_api_all.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace hvx::updater;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Prepare() has to come before the block is read. The result is a copy, so it stays valid when the
// command is prepared again or destroyed.
Bytes Cdb(CKvDdiApi& command) {
    EXPECT_EQ(command.Prepare(), 0);
    auto cdb = command.Cdb();
    return Bytes(cdb.begin(), cdb.end());
}

// A 16-byte vendor block with `head` at its start.
Bytes Vendor(Bytes head) {
    // Taken by value, so padding it leaves the caller's bytes alone. The zeros are part of the
    // expectation: a stray byte behind the listed ones fails the comparison.
    head.resize(16, 0);
    return head;
}

// One command and all that a transport has to know to send it. `name` is also the expected
// ObjectName(), and `response` and `dataOut` are byte counts, of which at most one is nonzero in
// the table below.
struct CommandCase {
    const char* name;
    // Builds a new command on each call, so cases share no state.
    std::function<std::unique_ptr<CKvDdiApi>()> make;
    Bytes cdb;
    bool write;
    unsigned timeout;
    std::size_t response;
    std::size_t dataOut;
};

template <typename T, typename... Args>
std::function<std::unique_ptr<CKvDdiApi>()> Make(Args... args) {
    // The arguments are captured by value because the factory runs long after the table was built.
    // A span would still point at the caller's bytes, which is why the table passes only empty
    // ones. The casts in the table fix the type in which each argument is stored.
    return [=] { return std::make_unique<T>(args...); };
}

// Expected blocks, written out by hand. In the 16-byte vendor blocks the first byte is 0xC0 for
// reads and 0xC1 for writes, and numbers are big-endian. The sector commands hold the address in
// bytes 3 to 10 and the count in bytes 11 to 14, so a count of 0x203 ends in 2, 3 and stands for
// 515 * 512 = 263680 bytes of data. The standard SCSI commands use 6 or 10 bytes instead.
const std::vector<CommandCase>& Commands() {
    static const std::vector<CommandCase> cases = {
        {"CKvGetProtocolVersion", Make<CKvGetProtocolVersion>(), Vendor({0xC0, 0x00}), false, 120, 2, 0},
        {"CKvGetChipMajorRevId", Make<CKvGetChipMajorRevId>(), Vendor({0xC0, 0x30}), false, 120, 2, 0},
        {"CKvGetROMRevId", Make<CKvGetROMRevId>(), Vendor({0xC0, 0x37}), false, 120, 2, 0},
        {"CKvGetLogicalMediaInfo", Make<CKvGetLogicalMediaInfo>(std::uint8_t(1)), Vendor({0xC0, 0x02, 0x01}), false,
         120, 8, 0},
        {"CKvGetLogicalDriveInfo", Make<CKvGetLogicalDriveInfo>(std::uint8_t(3), std::uint8_t(7)),
         Vendor({0xC0, 0x12, 0x03, 0x07}), false, 120, 52, 0},
        {"CKvGetLogicalTable", Make<CKvGetLogicalTable>(std::uint8_t(20)), Vendor({0xC0, 0x05, 20}), false, 120, 222,
         0},
        {"CKvEraseLogicalMedia", Make<CKvEraseLogicalMedia>(std::uint8_t(1)), Vendor({0xC1, 0x07, 0x01}), true, 600, 0,
         0},
        {"CKvReadLogicalDriveSector",
         Make<CKvReadLogicalDriveSector>(std::uint8_t(2), std::uint64_t(0x0102030405060708), std::uint32_t(3),
                                         std::uint32_t(2048)),
         Vendor({0xC0, 0x13, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 3}), false, 120, 3 * 2048, 0},
        {"CKvWriteLogicalDriveSector",
         Make<CKvWriteLogicalDriveSector>(std::uint8_t(4), std::uint64_t(0x1'0000'0001), std::uint32_t(0x203),
                                          std::uint32_t(512), std::span<const std::uint8_t>{}),
         Vendor({0xC1, 0x23, 0x04, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 2, 3}), true, 120, 0, 0x203 * 512},
        {"CKvSetLogicalDriveInfo",
         Make<CKvSetLogicalDriveInfo>(std::uint8_t(5), std::uint8_t(7), std::uint16_t(0x0102), std::uint16_t(0x0304),
                                      std::uint16_t(0x0506)),
         Vendor({0xC1, 0x20, 0x05, 0x07, 1, 2, 3, 4, 5, 6}), true, 120, 0, 0},
        {"CKvEraseLogicalDrive", Make<CKvEraseLogicalDrive>(std::uint8_t(9)), Vendor({0xC1, 0x2F, 0x09}), true, 120, 0,
         0},
        {"CKvChipReset", Make<CKvChipReset>(), Vendor({0xC1, 0x31}), true, 120, 0, 0},
        {"CKvInitializeJanus", Make<CKvInitializeJanus>(), Vendor({0xC1, 0x41}), true, 600, 0, 0},
        {"CKvResetToRecovery", Make<CKvResetToRecovery>(), Vendor({0xC1, 0x42}), true, 120, 0, 0},
        {"CKvInitializeDataStore", Make<CKvInitializeDataStore>(std::uint8_t(2)), Vendor({0xC1, 0x43, 0x02}), true,
         600, 0, 0},
        {"CKvResetToUpdater", Make<CKvResetToUpdater>(std::uint32_t(0xA1B2C3D4)),
         Vendor({0xC1, 0x44, 0xA1, 0xB2, 0xC3, 0xD4}), true, 120, 0, 0},
        {"CKvGetJanusStatus", Make<CKvGetJanusStatus>(), Vendor({0xC0, 0x40}), false, 120, 1, 0},
        {"CKvGetDeviceProperties", Make<CKvGetDeviceProperties>(std::uint8_t(1), std::string("CKvGetDeviceProperties")),
         Vendor({0xC0, 0x45, 0x01}), false, 120, 4, 0},
        {"CKvGetChipSerialNumber", Make<CKvGetChipSerialNumber>(std::uint8_t(1), std::size_t(20)),
         Vendor({0xC0, 0x32, 0x01}), false, 120, 20, 0},
        {"CKvScsiInquiry", Make<CKvScsiInquiry>(), {0x12, 0, 0, 0, 0x60, 0}, false, 120, 96, 0},
        {"CKvReadCapacity", Make<CKvReadCapacity>(), {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 120, 8, 0},
        {"CKvRead", Make<CKvRead>(std::uint32_t(0x01020304), std::uint16_t(0x0506), std::uint32_t(512)),
         {0x28, 0, 1, 2, 3, 4, 0, 5, 6, 0}, false, 120, 0x0506 * 512, 0},
        {"CKvWrite",
         Make<CKvWrite>(std::uint32_t(0xFFFFFFFE), std::uint16_t(2), std::uint32_t(4096), std::span<const std::uint8_t>{}),
         {0x2A, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 2, 0}, true, 120, 0, 2 * 4096},
    };
    return cases;
}

TEST(DdiApiCommands, BlockDirectionTimeoutAndLengthsOfEveryCommand) {
    for (const auto& c : Commands()) {
        SCOPED_TRACE(c.name);
        auto command = c.make();
        // Checked first, since a command refused by its constructor would make the lengths below
        // meaningless.
        EXPECT_EQ(command->GetLastError(), 0);
        EXPECT_EQ(command->ObjectName(), c.name);
        EXPECT_EQ(Cdb(*command), c.cdb);
        EXPECT_EQ(command->CdbLength(), c.cdb.size());
        EXPECT_EQ(command->IsWrite(), c.write);
        EXPECT_EQ(command->Timeout(), c.timeout);
        EXPECT_EQ(command->ResponseLength(), c.response);
        EXPECT_EQ(command->DataOutLength(), c.dataOut);
        // Block and outgoing data share one array, the block first: CKvWrite with two 4096-byte
        // blocks gives 10 + 8192 bytes.
        EXPECT_EQ(command->CommandArray().GetSize(), c.cdb.size() + c.dataOut);
        // Preparing again gives the same block (nothing accumulates).
        EXPECT_EQ(Cdb(*command), c.cdb);
    }
}

TEST(DdiApiCommands, AllocationPayloadLeavesDriveNumbersOutAndTheTailZero) {
    KvAllocationTable table;
    table.count = 3;
    // The first field differs in each entry and appears nowhere in the expected payload, so a
    // drive number that slipped in would be seen.
    table.entries = {{0x11, 1, 0x50, 0x0102030405060708}, {0x22, 0, 0x0A, 0x1000}, {0x33, 2, 0x0C, 0xFF}};
    CKvAllocateLogicalMedia command(table);
    ASSERT_EQ(command.GetLastError(), 0);
    // The number of entries goes into byte 2 of the block; the entries themselves travel as data.
    EXPECT_EQ(Cdb(command), Vendor({0xC1, 0x06, 0x03}));
    EXPECT_TRUE(command.IsWrite());
    EXPECT_EQ(command.Timeout(), 600u);

    auto payload = command.Payload();
    // The payload has 11 bytes for each entry but only 10 are used, so three entries fill 30 of
    // the 33 bytes and the last three stay zero.
    Bytes expected(33, 0);
    Bytes entries[] = {{1, 0x50, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0x0A, 0, 0, 0, 0, 0, 0, 0x10, 0}, {2, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0xFF}};
    // Entries are packed 10 bytes apart, with no gap where the drive number was left out.
    for (int i = 0; i < 3; ++i)
        std::copy(entries[i].begin(), entries[i].end(), expected.begin() + 10 * i);
    EXPECT_EQ(Bytes(payload.begin(), payload.end()), expected);
}

// Constructors don't report a bad type by throwing: the object exists and carries the code, so a
// caller has to look at GetLastError() before sending it.
TEST(DdiApiCommands, ConstructionErrorsForRequestsThatAreNeverSent) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CKvDdiApi>()> make;
        int error;
    };
    // An unknown type gives -8 for media info and the serial number, but -9 for drive info. Types
    // 11 and 14 stand next to refused ones and must still pass. Device properties accept type 2
    // without an error.
    const Case cases[] = {
        {"media info 2", Make<CKvGetLogicalMediaInfo>(std::uint8_t(2), std::size_t(0)), -8},
        {"media info 3", Make<CKvGetLogicalMediaInfo>(std::uint8_t(3), std::size_t(0)), -8},
        {"media info 4", Make<CKvGetLogicalMediaInfo>(std::uint8_t(4), std::size_t(0)), -8},
        {"media info 10", Make<CKvGetLogicalMediaInfo>(std::uint8_t(10), std::size_t(0)), -8},
        {"media info 15", Make<CKvGetLogicalMediaInfo>(std::uint8_t(15), std::size_t(0)), -8},
        {"media info 14", Make<CKvGetLogicalMediaInfo>(std::uint8_t(14), std::size_t(0)), 0},
        {"drive info 11", Make<CKvGetLogicalDriveInfo>(std::uint8_t(0), std::uint8_t(11), std::size_t(7)), 0},
        {"drive info 12", Make<CKvGetLogicalDriveInfo>(std::uint8_t(0), std::uint8_t(12), std::size_t(0)), -9},
        {"serial number 2", Make<CKvGetChipSerialNumber>(std::uint8_t(2), std::size_t(0)), -8},
        {"device properties 2", Make<CKvGetDeviceProperties>(std::uint8_t(2), std::string("CKvGetDeviceInfo")), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.make()->GetLastError(), c.error) << c.what;
}

TEST(DdiApiCommands, ResponseLengthsByType) {
    // Only type 8 takes its length from the caller. 33 is no other type's length, so a type that
    // used it by mistake would stand out.
    const std::pair<int, std::size_t> media[] = {{0, 2}, {1, 8}, {5, 1}, {6, 4}, {7, 4}, {8, 33},
                                                 {9, 1}, {11, 4}, {12, 4}, {13, 8}, {14, 4}};
    for (auto [type, length] : media)
        EXPECT_EQ(CKvGetLogicalMediaInfo(std::uint8_t(type), 33).ResponseLength(), length) << "media " << type;
    // The same for drives, where type 11 is the one that uses the caller's 17.
    const std::pair<int, std::size_t> drive[] = {{0, 4}, {1, 4}, {2, 8}, {3, 4}, {4, 8},  {5, 4},
                                                 {6, 1}, {7, 52}, {8, 52}, {9, 1}, {10, 2}, {11, 17}};
    for (auto [type, length] : drive)
        EXPECT_EQ(CKvGetLogicalDriveInfo(0, std::uint8_t(type), 17).ResponseLength(), length) << "drive " << type;
    EXPECT_EQ(CKvGetDeviceProperties(0).ResponseLength(), 4u);
    // A property type without a known length expects no answer bytes.
    EXPECT_EQ(CKvGetDeviceProperties(7).ResponseLength(), 0u);
    // Type 0 has a fixed length of 2 and ignores the 99; type 1 takes the length it is given.
    EXPECT_EQ(CKvGetChipSerialNumber(0, 99).ResponseLength(), 2u);
}

TEST(DdiApiResponses, ValuesAreBigEndianExceptDeviceProperties) {
    // All eight bytes differ, so a swapped or shifted byte changes the decoded value.
    const Bytes answer = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};

    CKvGetLogicalMediaInfo size(1);
    ASSERT_EQ(size.ProcessResponse(answer), 0);
    std::uint64_t bytes = 0;
    EXPECT_EQ(size.GetMediaSize(bytes), 0);
    EXPECT_EQ(bytes, 0x123456789ABCDEF0u);
    EXPECT_EQ(size.ResponseLength(), 8u);

    CKvGetDeviceProperties property(0);
    ASSERT_EQ(property.ProcessResponse(Bytes(answer.begin(), answer.begin() + 4)), 0);
    std::uint32_t value = 0;
    EXPECT_EQ(property.GetValue(value), 0);
    // The same first four bytes as above, but read with the lowest byte first.
    EXPECT_EQ(value, 0x78563412u);

    // The drive number comes first and the info type second, so this asks drive 1 for type 0.
    CKvGetLogicalDriveInfo sectors(1, 0);
    ASSERT_EQ(sectors.ProcessResponse(Bytes(answer.begin(), answer.begin() + 4)), 0);
    std::uint32_t sectorSize = 0;
    EXPECT_EQ(sectors.GetSectorSize(sectorSize), 0);
    EXPECT_EQ(sectorSize, 0x12345678u);

    CKvGetLogicalDriveInfo version(1, 8);
    // Only the first six bytes of the 52 matter to the three numbers; the 0xEE filling would show
    // up in them if a field were read from further on.
    Bytes versionAnswer(52, 0xEE);
    versionAnswer[0] = 0x00, versionAnswer[1] = 0x03, versionAnswer[2] = 0x01, versionAnswer[3] = 0x02;
    versionAnswer[4] = 0x00, versionAnswer[5] = 0x2A;
    ASSERT_EQ(version.ProcessResponse(versionAnswer), 0);
    CKvVersionInfo info;
    EXPECT_EQ(version.GetVersion(info), 0);
    EXPECT_EQ(info.Major(), 3);
    // Each part is two bytes wide, high byte first: 0x01, 0x02 is 258 and not 1 or 2.
    EXPECT_EQ(info.Minor(), 0x102);
    EXPECT_EQ(info.Revision(), 42);

    CKvGetProtocolVersion protocol;
    ASSERT_EQ(protocol.ProcessResponse(Bytes{4, 1}), 0);
    std::uint8_t major = 0, minor = 0;
    EXPECT_EQ(protocol.GetMajor(major), 0);
    EXPECT_EQ(protocol.GetMinor(minor), 0);
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 1);

    CKvReadCapacity capacity;
    // The first number is the address of the last block and not a count, so these bytes describe
    // 0x200000 blocks of 512 bytes, which is 1 GiB.
    ASSERT_EQ(capacity.ProcessResponse(Bytes{0, 0x1F, 0xFF, 0xFF, 0, 0, 2, 0}), 0);
    std::uint32_t last = 0, block = 0;
    EXPECT_EQ(capacity.GetLastBlock(last), 0);
    EXPECT_EQ(capacity.GetBlockSize(block), 0);
    EXPECT_EQ(last, 0x1FFFFFu);
    EXPECT_EQ(block, 512u);
}

TEST(DdiApiResponses, TruncatedAnswersAndForeignTypesAreRefused) {
    CKvGetLogicalMediaInfo size(1);
    // Three of eight bytes are taken without complaint, as only the getter knows how many it
    // needs.
    ASSERT_EQ(size.ProcessResponse(Bytes{1, 2, 3}), 0);
    EXPECT_EQ(size.ResponseLength(), 3u);  // the count actually received
    // The 7 must survive the failed call: a getter writes its result only on success.
    std::uint64_t bytes = 7;
    EXPECT_EQ(size.GetMediaSize(bytes), -3);
    EXPECT_EQ(bytes, 7u);
    bool flag = false;
    EXPECT_EQ(size.GetInitialized(flag), -8);  // built as type 1, read as type 9

    CKvGetLogicalMediaInfo initialised(9);
    // An empty answer is accepted as well and becomes an error only when the flag is read.
    ASSERT_EQ(initialised.ProcessResponse(Bytes{}), 0);
    EXPECT_EQ(initialised.GetInitialized(flag), -3);
    // Not 1 on purpose: any nonzero byte counts as true.
    ASSERT_EQ(initialised.ProcessResponse(Bytes{2}), 0);
    EXPECT_EQ(initialised.GetInitialized(flag), 0);
    EXPECT_TRUE(flag);

    CKvGetLogicalDriveInfo drive(0, 4);
    std::uint32_t sectorSize = 0;
    // Type 4 holds the sector count, so asking for the sector size is a wrong type (-8), whatever
    // has been received.
    EXPECT_EQ(drive.GetSectorSize(sectorSize), -8);
    std::uint64_t count = 0;
    EXPECT_EQ(drive.GetSectorCount(count), -3);  // nothing received yet

    // Type 0 asks only for the length of the serial number, so there is no number to hand out.
    // Type 1 below needs that length as its second argument.
    CKvGetChipSerialNumber length(0);
    CKvByteArray serial;
    EXPECT_EQ(length.GetSerialNumber(serial), -8);
    CKvGetChipSerialNumber number(1, 4);
    ASSERT_EQ(number.ProcessResponse(Bytes{'A', 'B', 'C', 'D'}), 0);
    EXPECT_EQ(number.GetSerialNumber(serial), 0);
    EXPECT_EQ(Bytes(serial.Bytes().begin(), serial.Bytes().end()), (Bytes{'A', 'B', 'C', 'D'}));

    CKvScsiInquiry inquiry;
    // 20 of the 96 bytes asked for. The vendor occupies bytes 8 to 15 and is complete, while the
    // product starts at 16 and needs 16 bytes, so only the second getter fails.
    ASSERT_EQ(inquiry.ProcessResponse(Bytes(20, 'x')), 0);
    std::string vendor, product;
    EXPECT_EQ(inquiry.GetVendorId(vendor), 0);
    EXPECT_EQ(vendor, "xxxxxxxx");
    EXPECT_EQ(inquiry.GetProductId(product), -3);
}

TEST(DdiApiResponses, AllocationTableParsing) {
    // Puts the count, high byte first, in front of the entries. It isn't derived from them, so a
    // test can promise more entries than it delivers.
    auto answer = [](std::uint16_t count, std::vector<Bytes> entries) {
        Bytes bytes{std::uint8_t(count >> 8), std::uint8_t(count)};
        for (const auto& e : entries)
            bytes.insert(bytes.end(), e.begin(), e.end());
        return bytes;
    };
    // 11 bytes for each entry: three single-byte fields, then the size as eight big-endian bytes.
    // Here 0x10, 0, 0 at the end makes 0x100000. An answer therefore includes the drive number
    // that the allocation payload omits.
    const Bytes system = {0, 1, 0x50, 0, 0, 0, 0, 0, 0x10, 0, 0};
    const Bytes data = {3, 0, 0x0A, 0, 0, 0, 1, 0, 0, 0, 0};

    CKvGetLogicalTable empty;
    // A count of zero is a valid answer and not an error.
    EXPECT_EQ(empty.ProcessResponse(answer(0, {})), 0);
    EXPECT_EQ(empty.Table().count, 0);
    EXPECT_TRUE(empty.Table().entries.empty());

    CKvGetLogicalTable two;
    ASSERT_EQ(two.ProcessResponse(answer(2, {system, data})), 0);
    KvAllocationTable table;
    two.GetTable(table);
    ASSERT_EQ(table.entries.size(), 2u);
    EXPECT_EQ(table.entries[0], (KvAllocationEntry{0, 1, 0x50, 0x100000}));
    EXPECT_EQ(table.entries[1], (KvAllocationEntry{3, 0, 0x0A, 0x100000000}));

    // The count promises three entries, the answer holds two and a half.
    CKvGetLogicalTable cut;
    // 2 + 11 + 11 + 5 = 29 bytes, where three entries would need 35.
    Bytes truncated = answer(3, {system, data, Bytes(system.begin(), system.begin() + 5)});
    EXPECT_EQ(cut.ProcessResponse(truncated), -3);
    // The entries read before the cut are kept, so the result code has to be checked before the
    // table is used.
    EXPECT_EQ(cut.Table().entries.size(), 2u);

    // More entries than the table has room for.
    CKvGetLogicalTable small(1);
    // The answer itself is complete; it is refused because the command was built for one entry.
    // The first entry is still stored.
    EXPECT_EQ(small.ProcessResponse(answer(2, {system, data})), -3);
    EXPECT_EQ(small.Table().entries.size(), 1u);

    CKvGetLogicalTable noCount;
    // The count alone takes two bytes.
    EXPECT_EQ(noCount.ProcessResponse(Bytes{0}), -3);
}

TEST(DdiApiResponses, ForcedRomRevisionWinsOverTheDevice) {
    CKvGetROMRevId rom;
    // The device's own answer, 5, is already stored, so the override below has to work when the
    // value is read and not when it arrives.
    ASSERT_EQ(rom.ProcessResponse(Bytes{0x00, 0x05}), 0);
    std::uint16_t revision = 0;
    EXPECT_EQ(rom.GetROMRevId(revision), 0);
    EXPECT_EQ(revision, 5);
    SetForcedRomRevision(0x0A03);
    EXPECT_EQ(rom.GetROMRevId(revision), 0);
    // The override isn't held by the command object, so it is put back at once to keep it from
    // reaching other tests in the same process.
    SetForcedRomRevision(0);
    EXPECT_EQ(revision, 0x0A03);
}

TEST(DdiApiWrites, DataIsCopiedBehindTheBlockAndOversizedDataRefused) {
    const Bytes data = {1, 2, 3, 4, 5};
    // Less data than the sector holds is allowed: five bytes are copied to the front and the other
    // 507 stay zero.
    CKvWriteLogicalDriveSector sector(1, 0, 1, 512, data);
    ASSERT_EQ(sector.GetLastError(), 0);
    auto payload = sector.Payload();
    Bytes expected = data;
    expected.resize(512, 0);
    EXPECT_EQ(Bytes(payload.begin(), payload.end()), expected);

    // One byte more than 1 * 512. Nothing is cut off to make it fit; the constructor leaves -10.
    CKvWriteLogicalDriveSector tooMuch(1, 0, 1, 512, Bytes(513, 1));
    EXPECT_EQ(tooMuch.GetLastError(), -10);

    // Built without data, the command already has room for 512 bytes, which SetData() fills later.
    CKvWrite block(0, 1, 512);
    EXPECT_EQ(block.SetData(Bytes(513, 1)), -10);
    // A refused SetData() leaves the command usable, so a second call with the right size
    // succeeds.
    EXPECT_EQ(block.SetData(Bytes(512, 9)), 0);
    payload = block.Payload();
    EXPECT_EQ(Bytes(payload.begin(), payload.end()), Bytes(512, 9));
}

TEST(DdiApiReads, SectorsAreHandedToTheCallersArray) {
    Bytes answer(1024);
    for (std::size_t i = 0; i < answer.size(); ++i)
        answer[i] = static_cast<std::uint8_t>(i * 3);
    CKvReadLogicalDriveSector read(0, 0, 2, 512);
    ASSERT_EQ(read.ProcessResponse(answer), 0);
    // The caller sizes the array beforehand, here for two sectors of 512 bytes.
    CKvByteArray out(1024);
    EXPECT_EQ(read.GetSectors(out), 0);
    EXPECT_EQ(Bytes(out.Bytes().begin(), out.Bytes().end()), answer);

    CKvRead blocks(0, 1, 512);
    ASSERT_EQ(blocks.ProcessResponse(Bytes(512, 7)), 0);
    // The answer is complete and only the target is small, so this succeeds with the first two
    // bytes. A short answer, in contrast, is refused.
    CKvByteArray small(2);
    EXPECT_EQ(blocks.GetBlocks(small), 0);  // only what fits
    EXPECT_EQ(Bytes(small.Bytes().begin(), small.Bytes().end()), (Bytes{7, 7}));
}

// An answer shorter than the sectors asked for is -3, and the caller's
// array keeps what it held: a short read is never data.
TEST(DdiApiReads, ShortAnswersAreRefused) {
    struct Case {
        std::size_t received;
        int result;
    } cases[] = {{1024, 0}, {1023, -3}, {512, -3}, {0, -3}};
    // Two sectors of 512 bytes need 1024 bytes. 1023 misses by one, and 512 shows that even one
    // whole sector out of two isn't handed over.
    for (const Case& c : cases) {
        CKvReadLogicalDriveSector read(0, 0, 2, 512);
        ASSERT_EQ(read.ProcessResponse(Bytes(c.received, 0x11)), 0);
        CKvByteArray out(1024);
        // Differs from the 0x11 of the answer, so a partial copy made before the refusal would be
        // found.
        out.Fill(0xAA);
        EXPECT_EQ(read.GetSectors(out), c.result) << c.received;
        if (c.result) {
            EXPECT_EQ(Bytes(out.Bytes().begin(), out.Bytes().end()), Bytes(1024, 0xAA)) << c.received;
        }

        CKvRead blocks(0, 2, 512);
        ASSERT_EQ(blocks.ProcessResponse(Bytes(c.received, 0x22)), 0);
        EXPECT_EQ(blocks.GetBlocks(out), c.result) << c.received;
    }
}

// Sector commands take only the sector sizes a player can have (512 to
// 32768 bytes, powers of two) and at most 1 MiB of data: a size taken from
// a wrong device answer never sizes a buffer.
TEST(DdiApiCommands, SectorCommandsRefuseSizesNoPlayerHas) {
    // A bad sector size gives -33 and too much data gives -10. 2048 * 512 and 32 * 32768 are both
    // exactly 1 MiB and pass, while one sector more in either case is refused. 520 lies within the
    // range but is no power of two.
    struct Case {
        std::uint32_t count;
        std::uint32_t sectorSize;
        int error;
    } cases[] = {
        {1, 512, 0},       {1, 32768, 0},    {2048, 512, 0},  {32, 32768, 0},  {1, 0x78000000, -33},
        {1, 0, -33},       {1, 256, -33},    {1, 520, -33},   {1, 65536, -33}, {1, 0xFFFFFFFF, -33},
        {2049, 512, -10},  {33, 32768, -10}, {0xFFFF, 512, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.sectorSize));
        std::vector<std::unique_ptr<CKvDdiApi>> commands;
        commands.push_back(std::make_unique<CKvReadLogicalDriveSector>(1, 0, c.count, c.sectorSize));
        commands.push_back(std::make_unique<CKvWriteLogicalDriveSector>(1, 0, c.count, c.sectorSize));
        // The block commands take a 16-bit count. Without this check a larger one would be cut by
        // the cast and the wrong amount tested.
        if (c.count <= 0xFFFF) {
            const auto count = static_cast<std::uint16_t>(c.count);
            commands.push_back(std::make_unique<CKvRead>(0, count, c.sectorSize));
            commands.push_back(std::make_unique<CKvWrite>(0, count, c.sectorSize));
        }
        for (const auto& command : commands) {
            EXPECT_EQ(command->GetLastError(), c.error) << command->ObjectName();
            // A refused command expects no answer, and its array ends with the block: no room for
            // data was set aside from the bad numbers.
            if (c.error) {
                EXPECT_EQ(command->ResponseLength(), 0u) << command->ObjectName();
                EXPECT_EQ(command->CommandArray().GetSize(), command->CdbLength()) << command->ObjectName();
            }
        }
    }
}

}  // namespace
