/*
 * Checks a byte buffer with bounds-checked access. Values go in through the setters and come back
 * through the getters or as a plain copy of the whole content. Calls return 0 or a negative code,
 * and an access that doesn't fit must leave both the buffer and the caller's variable as they
 * were. The last error is kept in the object, which is the way to learn that a constructor failed.
 */
#include "updater/device/kv_byte_array.h"

#include <gtest/gtest.h>
#include <vector>

using namespace hvx::updater;

namespace {

// Returns a copy, so a snapshot taken before some calls can be compared with the content after
// them.
std::vector<std::uint8_t> Content(const CKvByteArray& a) { return {a.Bytes().begin(), a.Bytes().end()}; }

TEST(ByteArray, MultiByteValuesAreBigEndianExceptTheLittleEndianReader) {
    CKvByteArray a(16);
    ASSERT_EQ(a.SetU16(0, 0x0102), 0);
    ASSERT_EQ(a.SetU32(2, 0x03040506), 0);
    ASSERT_EQ(a.SetU64(6, 0x0708090A0B0C0D0E), 0);
    ASSERT_EQ(a.SetByte(14, 0x0F), 0);
    // The last byte was never set: a new array is filled with zeros unless a fill value is given.
    EXPECT_EQ(Content(a), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}));

    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0, le = 0;
    std::uint64_t u64 = 0;
    EXPECT_EQ(a.GetU16(1, u16), 0);
    EXPECT_EQ(u16, 0x0203);
    EXPECT_EQ(a.GetU32(2, u32), 0);
    EXPECT_EQ(u32, 0x03040506u);
    // The same bytes 3, 4, 5, 6 as the read above, taken lowest first.
    EXPECT_EQ(a.GetU32Le(2, le), 0);
    EXPECT_EQ(le, 0x06050403u);
    // Bytes 8 to 15, which end exactly at the array's size and are still allowed.
    EXPECT_EQ(a.GetU64(8, u64), 0);
    EXPECT_EQ(u64, 0x090A0B0C0D0E0F00u);
    // Starts as true, so a call that stored nothing would be noticed.
    bool flag = true;
    EXPECT_EQ(a.GetFlag(15, flag), 0);
    EXPECT_FALSE(flag);
}

TEST(ByteArray, AccessPastTheEndGivesMinus3AndChangesNothing) {
    CKvByteArray a(8, 0xAA);
    const auto before = Content(a);
    std::uint8_t b = 1;
    std::uint16_t u16 = 2;
    std::uint32_t u32 = 3;
    std::uint64_t u64 = 4;
    EXPECT_EQ(a.GetByte(8, b), -3);
    EXPECT_EQ(a.GetU16(7, u16), -3);
    EXPECT_EQ(a.GetU32(5, u32), -3);
    EXPECT_EQ(a.GetU32Le(6, u32), -3);
    EXPECT_EQ(a.GetU64(1, u64), -3);
    // Added up in size_t, SIZE_MAX - 2 + 8 would come to 5 and seem to fit.
    EXPECT_EQ(a.GetU64(SIZE_MAX - 2, u64), -3);  // no wrap-around of index + size
    EXPECT_EQ(std::make_tuple(b, u16, u32, u64), std::make_tuple(1, 2, 3u, 4u));

    EXPECT_EQ(a.SetU64(1, 0), -3);
    EXPECT_EQ(a.SetU32(6, 0), -3);
    EXPECT_EQ(a.SetByte(8, 0), -3);
    const std::uint8_t source[4] = {};
    EXPECT_EQ(a.CopyFrom(6, source, 4), -3);
    std::uint8_t target[4] = {};
    EXPECT_EQ(a.CopyTo(5, target, 4), -3);
    EXPECT_EQ(Content(a), before);
    EXPECT_EQ(a.GetLastError(), -3);
}

TEST(ByteArray, CopiesSizesAndOwnership) {
    CKvByteArray a(4);
    const std::uint8_t source[] = {9, 8, 7};
    ASSERT_EQ(a.CopyFrom(1, source, 3), 0);
    std::uint8_t target[2] = {};
    ASSERT_EQ(a.CopyTo(2, target, 2), 0);
    EXPECT_EQ(target[0], 8);
    EXPECT_EQ(target[1], 7);

    // The copy has its own bytes: the write to it below must not show in `a`.
    CKvByteArray copy = a;
    copy.SetByte(0, 5);
    EXPECT_EQ(Content(a), (std::vector<std::uint8_t>{0, 9, 8, 7}));
    // Growing keeps the old bytes and fills the new ones with zeros.
    EXPECT_EQ(a.SetSize(6), 0);
    EXPECT_EQ(Content(a), (std::vector<std::uint8_t>{0, 9, 8, 7, 0, 0}));
}

// The address and thread sanitizers' allocators abort on an impossible size
// instead of throwing std::bad_alloc, so the refusal can only be seen without them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HVX_ALLOCATOR_ABORTS_ON_HUGE_SIZES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HVX_ALLOCATOR_ABORTS_ON_HUGE_SIZES 1
#endif
#endif

TEST(ByteArray, AnImpossibleSizeIsRefusedWithMinus1) {
#ifdef HVX_ALLOCATOR_ABORTS_ON_HUGE_SIZES
    GTEST_SKIP() << "the sanitizer's allocator aborts instead of throwing";
#endif
    CKvByteArray huge(SIZE_MAX / 2);
    EXPECT_EQ(huge.GetLastError(), -1);
    EXPECT_EQ(huge.GetSize(), 0u);
}

}  // namespace
