/*
 * Keeps the bytes in one vector and lets the indexed accessors touch them only after a single
 * range test. Writers report a bad index through Fail, while the const readers just return -3 and
 * leave the object's last error alone. Allocation failures become -1 instead of leaving as
 * exceptions. Copies and moves take the base state along with the bytes.
 */
#pragma once
// The byte array that holds every device transfer: growable, with bounds
// checked accessors. Multi-byte values are big-endian unless the accessor
// says otherwise. An index outside the array gives -3 and changes nothing.
// Header-only: the firmware components of the application layer hold their
// images in it too.

#include "updater/app/kv_base.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

namespace hvx::updater {

class CKvByteArray : public CKvBase {
public:
    CKvByteArray() : CKvBase("CKvByteArray") {}
    // `size` bytes of `fill`; when they cannot be allocated the array stays
    // empty and GetLastError() is -1.
    explicit CKvByteArray(std::size_t size, std::uint8_t fill = 0);
    CKvByteArray(const CKvByteArray& other);
    CKvByteArray& operator=(const CKvByteArray& other);
    CKvByteArray(CKvByteArray&& other) noexcept;
    CKvByteArray& operator=(CKvByteArray&& other) noexcept;

    std::size_t GetSize() const { return bytes_.size(); }
    bool IsEmpty() const { return bytes_.empty(); }
    // Grows (new bytes 0) or shrinks; 0 or -1.
    int SetSize(std::size_t size);
    void Fill(std::uint8_t value);

    // The names the firmware-component code uses.
    std::size_t GetCount() const { return bytes_.size(); }
    // The raw pointers and the spans refer to the vector's own storage: a SetSize that
    // reallocates, or an assignment to the array, leaves them dangling. Fetch them again
    // afterwards. They carry no range test per access.
    std::uint8_t* Data() { return bytes_.data(); }
    const std::uint8_t* Data() const { return bytes_.data(); }

    std::uint8_t* GetData() { return bytes_.data(); }
    const std::uint8_t* GetData() const { return bytes_.data(); }
    std::span<std::uint8_t> Bytes() { return bytes_; }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

    // On -3 `out` keeps its earlier value, so the caller has to look at the result before using
    // it. The same holds for the other getters.
    int GetByte(std::size_t index, std::uint8_t& out) const;
    int SetByte(std::size_t index, std::uint8_t value);
    int GetU16(std::size_t index, std::uint16_t& out) const;
    int SetU16(std::size_t index, std::uint16_t value);
    int GetU32(std::size_t index, std::uint32_t& out) const;
    int SetU32(std::size_t index, std::uint32_t value);
    int GetU64(std::size_t index, std::uint64_t& out) const;
    int SetU64(std::size_t index, std::uint64_t value);
    int GetU32Le(std::size_t index, std::uint32_t& out) const;
    // The byte at `index`, nonzero = true.
    int GetFlag(std::size_t index, bool& out) const;

    // Copies `count` bytes from `source` into the array at `index`.
    int CopyFrom(std::size_t index, const std::uint8_t* source, std::size_t count);
    int CopyFrom(std::size_t index, std::span<const std::uint8_t> source) {
        return CopyFrom(index, source.data(), source.size());
    }
    // Copies `count` bytes of the array from `index` into `target`.
    int CopyTo(std::size_t index, std::uint8_t* target, std::size_t count) const;

private:
    // Compares by subtraction because index + count could wrap around; the first test keeps the
    // subtraction from going below zero. With 10 bytes, index 8 takes a count of 2 but not 4, and
    // index 10 passes only with a count of 0.
    bool InRange(std::size_t index, std::size_t count) const {
        return index <= bytes_.size() && count <= bytes_.size() - index;
    }

    std::vector<std::uint8_t> bytes_;
};

inline CKvByteArray::CKvByteArray(std::size_t size, std::uint8_t fill) : CKvBase("CKvByteArray") {
    try {
        bytes_.assign(size, fill);
    } catch (const std::bad_alloc&) {
        SetLastError(-1);
    } catch (const std::length_error&) {
        // A size beyond the vector's max_size() throws length_error rather than bad_alloc, so both
        // need catching to end as -1.
        SetLastError(-1);
    }
}

inline CKvByteArray::CKvByteArray(const CKvByteArray& other) : CKvBase("CKvByteArray") {
    CopyBaseFrom(other);
    try {
        bytes_ = other.bytes_;
    } catch (const std::bad_alloc&) {
        // Set after CopyBaseFrom, so that the base state taken from `other` cannot replace it. The
        // array itself stays empty.
        SetLastError(-1);
    }
}

inline CKvByteArray& CKvByteArray::operator=(const CKvByteArray& other) {
    if (this == &other)
        return *this;
    CopyBaseFrom(other);
    try {
        bytes_ = other.bytes_;
    } catch (const std::bad_alloc&) {
        // A failed vector assignment can leave the old bytes in place; clearing them keeps them
        // from passing for a copy of `other`.
        bytes_.clear();
        SetLastError(-1);
    }
    return *this;
}

inline CKvByteArray::CKvByteArray(CKvByteArray&& other) noexcept : CKvBase("CKvByteArray") {
    CopyBaseFrom(other);
    // Swapping with the new, still empty vector leaves `other` with no bytes and allocates
    // nothing, which noexcept relies on.
    bytes_.swap(other.bytes_);
}

inline CKvByteArray& CKvByteArray::operator=(CKvByteArray&& other) noexcept {
    // Without this test a move onto itself would clear its own bytes.
    if (this != &other) {
        CopyBaseFrom(other);
        // Cleared before the swap so that `other` ends up empty instead of holding this array's
        // former contents.
        bytes_.clear();
        bytes_.swap(other.bytes_);
    }
    return *this;
}

// When the growth fails, the vector keeps its former size and bytes; only the result and the error
// tell the caller.
inline int CKvByteArray::SetSize(std::size_t size) {
    try {
        bytes_.resize(size, 0);
    } catch (const std::bad_alloc&) {
        return Fail(-1);
    } catch (const std::length_error&) {
        return Fail(-1);
    }
    return 0;
}

inline void CKvByteArray::Fill(std::uint8_t value) { std::fill(bytes_.begin(), bytes_.end(), value); }

inline int CKvByteArray::GetByte(std::size_t index, std::uint8_t& out) const {
    if (!InRange(index, 1))
        return -3;
    out = bytes_[index];
    return 0;
}

inline int CKvByteArray::SetByte(std::size_t index, std::uint8_t value) {
    if (!InRange(index, 1))
        return Fail(-3);
    bytes_[index] = value;
    return 0;
}

namespace byte_array_detail {

// The caller has already checked that sizeof(T) bytes are there. Each step moves the value up one
// byte and adds the next: 0x12, 0x34 become 0x12, then 0x1234. The cast brings the result back to
// T, as narrow types are widened to int by the shift.
template <typename T>
inline T read_big_endian(const std::uint8_t* p) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>((value << 8) | p[i]);
    return value;
}

template <typename T>
inline void write_big_endian(std::uint8_t* p, T value) {
    // Runs from the last byte to the first, lowest bits first: 0x1234 puts 0x34 in p[1], then 0x12
    // in p[0]. The index is unsigned, so it is tested before it is decremented; a test for i >= 0
    // would never end.
    for (std::size_t i = sizeof(T); i-- > 0;) {
        p[i] = static_cast<std::uint8_t>(value & 0xFF);
        value = static_cast<T>(value >> 8);
    }
}

}  // namespace byte_array_detail

inline int CKvByteArray::GetU16(std::size_t index, std::uint16_t& out) const {
    if (!InRange(index, 2))
        return -3;
    out = byte_array_detail::read_big_endian<std::uint16_t>(&bytes_[index]);
    return 0;
}

inline int CKvByteArray::SetU16(std::size_t index, std::uint16_t value) {
    if (!InRange(index, 2))
        return Fail(-3);
    byte_array_detail::write_big_endian(&bytes_[index], value);
    return 0;
}

inline int CKvByteArray::GetU32(std::size_t index, std::uint32_t& out) const {
    if (!InRange(index, 4))
        return -3;
    out = byte_array_detail::read_big_endian<std::uint32_t>(&bytes_[index]);
    return 0;
}

inline int CKvByteArray::SetU32(std::size_t index, std::uint32_t value) {
    if (!InRange(index, 4))
        return Fail(-3);
    byte_array_detail::write_big_endian(&bytes_[index], value);
    return 0;
}

inline int CKvByteArray::GetU64(std::size_t index, std::uint64_t& out) const {
    if (!InRange(index, 8))
        return -3;
    out = byte_array_detail::read_big_endian<std::uint64_t>(&bytes_[index]);
    return 0;
}

inline int CKvByteArray::SetU64(std::size_t index, std::uint64_t value) {
    if (!InRange(index, 8))
        return Fail(-3);
    byte_array_detail::write_big_endian(&bytes_[index], value);
    return 0;
}

inline int CKvByteArray::GetU32Le(std::size_t index, std::uint32_t& out) const {
    if (!InRange(index, 4))
        return -3;
    // Lowest byte first: 0x78, 0x56, 0x34, 0x12 give 0x12345678. Each byte is widened to 32
    // unsigned bits before its shift, since a byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    out = static_cast<std::uint32_t>(bytes_[index]) | static_cast<std::uint32_t>(bytes_[index + 1]) << 8 |
          static_cast<std::uint32_t>(bytes_[index + 2]) << 16 | static_cast<std::uint32_t>(bytes_[index + 3]) << 24;
    return 0;
}

inline int CKvByteArray::GetFlag(std::size_t index, bool& out) const {
    if (!InRange(index, 1))
        return -3;
    out = bytes_[index] != 0;
    return 0;
}

inline int CKvByteArray::CopyFrom(std::size_t index, const std::uint8_t* source, std::size_t count) {
    if (!InRange(index, count))
        return Fail(-3);
    // An empty span may have a null pointer, so nothing is copied for a count of 0. Such a call
    // still succeeds at index == size.
    if (count)
        std::copy_n(source, count, bytes_.begin() + static_cast<std::ptrdiff_t>(index));
    return 0;
}

// Only the array's side is checked here; `target` must have room for `count` bytes.
inline int CKvByteArray::CopyTo(std::size_t index, std::uint8_t* target, std::size_t count) const {
    if (!InRange(index, count))
        return -3;
    if (count)
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(index), count, target);
    return 0;
}

}  // namespace hvx::updater
