#include "updater/app/kv_version_info.h"

#include <cstdio>
#include <tuple>

namespace hvx::updater {

std::uint16_t CKvVersionInfo::BcdToDecimal(std::uint16_t bcd) {
    // A nibble above 9 is not a BCD digit; it still counts with its value so
    // that a damaged header gives a visible, if odd, number.
    return static_cast<std::uint16_t>(((bcd >> 12) & 0xF) * 1000 + ((bcd >> 8) & 0xF) * 100 +
                                      ((bcd >> 4) & 0xF) * 10 + (bcd & 0xF));
}

bool CKvVersionInfo::IsNewerThan(const CKvVersionInfo& other) const {
    return std::tie(major_, minor_, revision_) > std::tie(other.major_, other.minor_, other.revision_);
}

std::string CKvVersionInfo::ToString() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%03d.%03d.%03d", major_, minor_, revision_);
    return buffer;
}

void CKvVersionInfo::CopyFrom(const CKvVersionInfo& other) {
    CopyBaseFrom(other);
    fromResource_ = other.fromResource_;
    major_ = other.major_;
    minor_ = other.minor_;
    revision_ = other.revision_;
}

}  // namespace hvx::updater
