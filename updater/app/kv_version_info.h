#pragma once
// A firmware version triple with its comparison and text form.

#include "updater/app/kv_array.h"
#include "updater/app/kv_base.h"

#include <cstdint>
#include <string>

namespace hvx::updater {

class CKvVersionInfo : public CKvBase {
public:
    CKvVersionInfo() : CKvBase("CKvVersionInfo") {}

    // Each stores the low 16 bits; with `bcd` they are four BCD digits and the
    // stored number is their decimal value (0x0123 gives 123).
    void SetMajor(unsigned value, bool bcd = false) { major_ = Convert(value, bcd); }
    void SetMinor(unsigned value, bool bcd = false) { minor_ = Convert(value, bcd); }
    void SetRevision(unsigned value, bool bcd = false) { revision_ = Convert(value, bcd); }
    std::uint16_t Major() const { return major_; }
    std::uint16_t Minor() const { return minor_; }
    std::uint16_t Revision() const { return revision_; }
    bool FromResource() const { return fromResource_; }
    void SetFromResource(bool flag) { fromResource_ = flag; }

    bool IsNewerThan(const CKvVersionInfo& other) const;
    std::string ToString() const;  // "%03d.%03d.%03d"
    void CopyFrom(const CKvVersionInfo& other);

    static std::uint16_t BcdToDecimal(std::uint16_t bcd);

private:
    static std::uint16_t Convert(unsigned value, bool bcd) {
        auto low = static_cast<std::uint16_t>(value & 0xFFFF);
        return bcd ? BcdToDecimal(low) : low;
    }

    bool fromResource_ = false;
    std::uint16_t major_ = 0;
    std::uint16_t minor_ = 0;
    std::uint16_t revision_ = 0;
};

class CKvVersionInfoPtrArray : public CKvOwningPtrArray<CKvVersionInfo> {
public:
    explicit CKvVersionInfoPtrArray(std::size_t count) : CKvOwningPtrArray("CKvVersionInfoPtrArray", count) {}
};

}  // namespace hvx::updater
