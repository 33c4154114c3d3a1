#pragma once
// The byte array that holds every device transfer: growable, with bounds
// checked accessors. Multi-byte values are big-endian unless the accessor
// says otherwise. An index outside the array gives -3 and changes nothing.

#include "updater/app/kv_base.h"

#include <cstddef>
#include <cstdint>
#include <span>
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

    std::size_t GetSize() const { return bytes_.size(); }
    bool IsEmpty() const { return bytes_.empty(); }
    // Grows (new bytes 0) or shrinks; 0 or -1.
    int SetSize(std::size_t size);
    void Fill(std::uint8_t value);

    std::uint8_t* GetData() { return bytes_.data(); }
    const std::uint8_t* GetData() const { return bytes_.data(); }
    std::span<std::uint8_t> Bytes() { return bytes_; }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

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
    bool InRange(std::size_t index, std::size_t count) const {
        return index <= bytes_.size() && count <= bytes_.size() - index;
    }

    std::vector<std::uint8_t> bytes_;
};

}  // namespace hvx::updater
