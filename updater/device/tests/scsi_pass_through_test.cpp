/*
 * Checks the byte block that carries one SCSI command to the system and its answer back. The first
 * test reads the built block at fixed offsets: a 44-byte header with the command at 28, sense at
 * 52, data at 70 and one extra byte at the end. The second follows a command through Build,
 * ToCommand and StoreResult, which all work on the same block, so a moved offset shows up in both.
 */
#include "updater/device/kv_scsi_pass_through.h"

#include <gtest/gtest.h>
#include <vector>

using namespace hvx::updater;
namespace pt = hvx::updater::pass_through;

namespace {

// EXPECT marks the test failed but lets it go on, so a failed read still returns a value to the
// caller.
std::uint32_t U32(const CKvByteArray& block, std::size_t at) {
    std::uint32_t value = 0;
    EXPECT_EQ(block.GetU32Le(at, value), 0);
    return value;
}

std::uint8_t Byte(const CKvByteArray& block, std::size_t at) {
    std::uint8_t value = 0;
    EXPECT_EQ(block.GetByte(at, value), 0);
    return value;
}

TEST(PassThroughBlock, HeaderLayoutForReadsAndWrites) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> cdb;
        bool write;
        std::size_t payload;
        std::size_t response;
        unsigned timeout;
        std::uint32_t length;
    };
    const Case cases[] = {
        {"inquiry", {0x12, 0, 0, 0, 0x60, 0}, false, 0, 96, 120, 96},
        {"sector write", std::vector<std::uint8_t>(16, 0xC1), true, 512, 0, 120, 512},
        {"reset", {0xC1, 0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 0, 0, 600, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> payload(c.payload, 0x5A);
        CKvByteArray block;
        ASSERT_EQ(pt::Build(block, c.cdb, c.write, payload, c.response, c.timeout), 0);
        // 70 bytes before the data plus the one after it: the inquiry gives 96 + 71 = 167. A wrong
        // size ends the test, since the offsets below rely on it.
        ASSERT_EQ(block.GetSize(), c.length + 71u);
        EXPECT_EQ(Byte(block, 0) | Byte(block, 1) << 8, 44);
        EXPECT_EQ(Byte(block, 2), 0);  // status, path, target, lun
        EXPECT_EQ(Byte(block, 3) | Byte(block, 4) | Byte(block, 5), 0);
        EXPECT_EQ(Byte(block, 6), c.cdb.size());
        // Room for sense: 52 + 18 = 70, exactly where the data starts.
        EXPECT_EQ(Byte(block, 7), 18);
        EXPECT_EQ(Byte(block, 8), c.write ? 0 : 1);
        EXPECT_EQ(U32(block, 12), c.length);
        EXPECT_EQ(U32(block, 16), c.timeout);
        EXPECT_EQ(U32(block, 20), 70u);
        EXPECT_EQ(U32(block, 24), 52u);
        // Compares only the command's own length; for the 6-byte inquiry, the rest of the 16-byte
        // field isn't checked.
        EXPECT_TRUE(std::equal(c.cdb.begin(), c.cdb.end(), block.GetData() + 28));
        EXPECT_EQ(U32(block, 44), c.length + 71u);
        EXPECT_EQ(U32(block, 48), 0u);
        // A write carries its payload here, while a read must start out zeroed.
        for (std::size_t i = 0; i < c.length; ++i)
            ASSERT_EQ(Byte(block, 70 + i), c.write ? 0x5A : 0) << i;
        EXPECT_EQ(Byte(block, 70 + c.length), 0);
    }
}

TEST(PassThroughBlock, CommandPointsIntoTheBlockAndTheResultComesBack) {
    // Ten bytes, shorter than the 16-byte field, so ToCommand must go by the stored length to give
    // back an equal command.
    const std::vector<std::uint8_t> cdb = {0x28, 0, 0, 0, 0, 9, 0, 0, 1, 0};
    CKvByteArray block;
    ASSERT_EQ(pt::Build(block, cdb, false, {}, 512, 120), 0);
    hvx::platform::ScsiCommand command = pt::ToCommand(block);
    EXPECT_EQ(command.cdb, cdb);
    EXPECT_EQ(command.direction, hvx::platform::DataDirection::FromDevice);
    // The command refers to the block's own memory, so the block must outlive it and keep its
    // size.
    EXPECT_EQ(command.data.data(), block.GetData() + 70);
    EXPECT_EQ(command.data.size(), 512u);
    EXPECT_EQ(command.timeout_seconds, 120u);
    command.data[0] = 0xAB;  // the device's answer lands in the block
    EXPECT_EQ(pt::Data(block)[0], 0xAB);

    hvx::platform::ScsiResult result;
    result.transport = hvx::platform::TransportResult::Ok;
    result.status = 2;
    result.sense.assign(32, 0x11);  // more than the block has room for
    pt::StoreResult(block, result);
    EXPECT_EQ(pt::ScsiStatus(block), 2);
    // Of the 32 bytes only 18 fit; all 32 would run from 52 to 83, over the data at 70.
    ASSERT_EQ(pt::Sense(block).size(), 18u);
    EXPECT_EQ(pt::Sense(block)[17], 0x11);
    EXPECT_EQ(pt::Data(block)[0], 0xAB);  // sense stops short of the data

    CKvByteArray none;
    ASSERT_EQ(pt::Build(none, std::vector<std::uint8_t>(16, 0), true, {}, 0, 120), 0);
    // With no data to move the direction is None, even though the block was built as a write.
    EXPECT_EQ(pt::ToCommand(none).direction, hvx::platform::DataDirection::None);
}

}  // namespace
