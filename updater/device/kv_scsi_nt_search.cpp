// CKvScsi_Nt: finding the player among the drive letters or the physical
// disks by its INQUIRY identification, its USB identity, its protocol
// version and the state of its media.

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_updater.h"
#include "updater/device/kv_ddi_api_chip.h"
#include "updater/device/kv_ddi_api_media.h"
#include "updater/device/kv_ddi_api_standard.h"
#include "updater/device/kv_scsi.h"

#include <cctype>
#include <cerrno>

namespace hvx::updater {

// What a candidate is compared with. The USB numbers are consulted only when usbCheck is set, and
// a usbSecondProduct of 0 means that there is no second product.
struct CKvScsi_Nt::Identity {
    std::string vendor;
    std::string product;
    bool usbCheck = false;
    std::uint16_t usbVendor = 0;
    std::uint16_t usbProduct = 0;
    std::uint16_t usbSecondProduct = 0;
};

namespace {

// Case-insensitive comparison of `expected` with the inquiry bytes from
// `index`, over the length of `expected`.
bool field_matches(const CKvByteArray& inquiry, std::size_t index, const std::string& expected) {
    // Testing the index first keeps the subtraction from wrapping. A 16-character text at index 16
    // needs an answer of at least 32 bytes.
    if (index > inquiry.GetSize() || expected.size() > inquiry.GetSize() - index)
        return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // tolower is defined only for unsigned char values and EOF, so bytes of 0x80 and above
        // must not arrive as negative chars.
        auto a = static_cast<unsigned char>(inquiry.GetData()[index + i]);
        auto b = static_cast<unsigned char>(expected[i]);
        if (std::tolower(a) != std::tolower(b))
            return false;
    }
    return true;
}

}  // namespace

// Updater mode uses the two fixed texts and skips the USB check; otherwise texts and USB numbers
// come from the configuration.
CKvScsi_Nt::Identity CKvScsi_Nt::IdentityFor(int updaterMode) const {
    Identity identity;
    if (updaterMode != 0) {
        identity.vendor = kUpdaterModeVendor;
        identity.product = kUpdaterModeProduct;
        return identity;
    }
    identity.usbCheck = true;
    if (CKvConfigInfo* config = Updater() ? Updater()->Config() : nullptr) {
        config->DeviceVendorText(identity.vendor);
        config->DeviceProductText(identity.product);
        config->MtpVendorId(identity.usbVendor);
        config->MtpProductId(identity.usbProduct);
        config->MtpAltProductId(identity.usbSecondProduct);
    }
    return identity;
}

// Sends INQUIRY to the disk that is open; a command that fails simply counts as no match.
bool CKvScsi_Nt::InquiryMatches(const Identity& identity) {
    CKvScsiInquiry inquiry;
    if (SendCommand(inquiry) != 0)
        return false;
    // Starts at a value that cannot pass, so only a type actually read as 0, a direct-access block
    // device, is accepted.
    std::uint8_t type = 0xFF;
    if (inquiry.GetPeripheralType(type) != 0 || type != 0)
        return false;
    // In INQUIRY data the vendor field starts at byte 8 and the product field at byte 16.
    return field_matches(inquiry.ResponseArray(), 16, identity.product) &&
           field_matches(inquiry.ResponseArray(), 8, identity.vendor);
}

bool CKvScsi_Nt::UsbCheck(const Identity& identity) {
    std::optional<platform::UsbIdentity> usb = disk_ ? disk_->usb_identity() : std::nullopt;
    if (!usb || usb->vendor_id != identity.usbVendor)
        return false;
    if (usb->product_id == identity.usbProduct)
        return true;
    // The zero test keeps a device with product number 0 from matching a second product that was
    // not configured.
    return identity.usbSecondProduct != 0 && usb->product_id == identity.usbSecondProduct;
}

// `index` counts from 0. For index 1, the first match raises `matches` from 0 to 1 and is closed;
// the second finds 1 == 1 and stays open for the caller.
bool CKvScsi_Nt::IsWantedMatch(const Identity& identity, int index, int& matches) {
    if (InquiryMatches(identity)) {
        if (matches == index)
            return true;
        ++matches;
    }
    CloseVolume();
    return false;
}

// Success leaves the letter stored but the volume closed, so OpenVolume or the next command opens
// it again. The letter is cleared first, so a search that ends with -22 leaves 0 and not an
// earlier result.
int CKvScsi_Nt::OpenByDriveLetter(int index, int updaterMode) {
    const Identity identity = IdentityFor(updaterMode);
    CloseVolume();
    SetDriveLetter(0);
    int matches = 0;
    for (char letter : drives_->letters()) {
        if (letter == 'A' || drives_->drive_type(letter) != platform::DriveType::Removable)
            continue;
        int osError = 0;
        disk_ = disks_->open_volume(letter, osError);
        if (!disk_)
            continue;
        if (!IsWantedMatch(identity, index, matches))
            continue;
        // A candidate rejected from here on has not raised `matches`, so the next volume that
        // answers the inquiry is tried for the same index.
        if (identity.usbCheck && !UsbCheck(identity)) {
            CloseVolume();
            continue;
        }

        CKvGetProtocolVersion version;
        std::uint8_t major = 0, minor = 0;
        if (SendCommand(version) != 0 || version.GetMajor(major) != 0 || version.GetMinor(minor) != 0) {
            CloseVolume();
            continue;
        }
        // Stored before version and media are judged, so after a failed search the getters may
        // describe a player that was turned down.
        SetProtocol(major, minor);
        if (major == 2) {
            // Found, but the limited firmware lacks the full command set.
            SetDriveLetter(letter);
            CloseVolume();
            return Fail(-68);
        }

        CKvGetLogicalMediaInfo media(9);
        bool initialized = false;
        bool answered = SendCommand(media) == 0 && media.GetInitialized(initialized) == 0;
        // With acceptUninitialized_ set, a media command that failed is also let through, not just
        // an answer of uninitialised.
        if ((answered && initialized) || acceptUninitialized_) {
            SetDriveLetter(letter);
            CloseVolume();
            // Commands to volumes turned down earlier may have left an error on this object.
            ClearLastError();
            return 0;
        }
        CloseVolume();
    }
    return Fail(-22);
}

// On success the whole disk stays open, so the sector numbers given to ReadSectors and
// WriteSectors then count from the start of the disk, not of the volume.
int CKvScsi_Nt::OpenDiskOfVolume() {
    const char letter = GetDriveLetter();
    CloseVolume();
    if (!letter)
        return Fail(-55);
    int osError = 0;
    disk_ = disks_->open_disk_of_volume(letter, osError);
    if (!disk_) {
        Log(std::string("     FAILED! The disk that holds volume ") + letter + ": cannot be found.");
        return ReportOsError(-55, osError ? osError : ENODEV);
    }
    ClearLastError();
    return 0;
}

// Unlike the letter search, this leaves the match open and goes by the INQUIRY answer alone,
// without USB, protocol or media checks. The stored drive letter is untouched. Numbers that do not
// open are skipped, since drive numbers may have gaps.
int CKvScsi_Nt::OpenByPhysicalDrive(int index, int updaterMode) {
    const Identity identity = IdentityFor(updaterMode);
    CloseVolume();
    int matches = 0;
    for (int number = 0; number < kPhysicalDrives; ++number) {
        int osError = 0;
        disk_ = disks_->open_physical(number, osError);
        if (!disk_)
            continue;
        if (!IsWantedMatch(identity, index, matches))
            continue;
        ClearLastError();
        return 0;
    }
    return Fail(-22);
}

}  // namespace hvx::updater
