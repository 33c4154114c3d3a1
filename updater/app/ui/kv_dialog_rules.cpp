/*
 * Answers the dialog's questions from the arguments alone: nothing is stored between calls, so the
 * functions can be called in any order and checked as tables. Values outside the known ones get a
 * fallback, such as the base code itself, "Unknown" or index 0.
 */
#include "updater/app/ui/kv_dialog_rules.h"

#include "updater/app/kv_language.h"
#include "updater/device/kv_usb_msc_dev_steps.h"

#include <cstdio>

namespace hvx::updater {

// Bases 29 and 40 count from the first image and start one above the base: base 29, index 3 and
// first image 2 give 31. For 7 and 18 an index of 11 would already reach the next base.
int DriveOperationCode(int base, int driveIndex, int firstImage) {
    switch (base) {
    case 7: return 7 + driveIndex;
    case 18: return 18 + driveIndex;
    case 29: return driveIndex - firstImage + 30;
    case 40: return driveIndex - firstImage + 41;
    case 56: return 56 + driveIndex;
    default: return base;
    }
}

FileSystemOffer OfferFileSystems(std::uint64_t freeBytes, std::uint64_t totalMegabytes, std::uint32_t sectorSize,
                                 std::uint64_t sectorCount, std::uint8_t configured) {
    FileSystemOffer offer;
    offer.configured = configured;
    // Above 2 GiB free, FAT32 is the sole choice and replaces whatever was configured; exactly 2
    // GiB still goes on below.
    if (freeBytes > 0x80000000ull) {
        offer.fat32 = true;
        offer.configured = 2;
        return offer;
    }
    offer.fat = true;
    // Either measure is enough: 524288 sectors of 512 bytes reach 256 MiB even if the system
    // reports 255. At 128 MB by both, FAT32 is not offered and a configured 2 becomes 1.
    offer.fat32 = totalMegabytes >= 256 || std::uint64_t{sectorSize} * sectorCount >= 0x10000000ull;
    if (configured == 2 && !offer.fat32)
        offer.configured = 1;
    return offer;
}

const char* MediaTypeText(std::uint8_t type) {
    static const char* const names[] = {"NAND", "MMC/SD", "HDD", "RAM", "iNAND"};
    return type < 5 ? names[type] : "Unknown";
}

const char* NandMakerText(std::uint8_t maker) {
    switch (maker) {
    case 0x07: return "Renesas";
    case 0x20: return "ST Micro";
    case 0x2C: return "Micron";
    case 0x45: return "Sandisk";
    case 0x89: return "Intel";
    case 0x98: return "Toshiba";
    case 0xAD: return "Hynix";
    case 0xEC: return "Samsung";
    default: return "Unknown";
    }
}

// Bytes are not padded: high 0xECD79405 with low 0x01020000 gives "ec.d7.94512".
std::string NandIdText(std::uint32_t high, std::uint32_t low) {
    char text[64];
    std::snprintf(text, sizeof text, "%x.%x.%x%x%x%x", (high >> 24) & 0xFF, (high >> 16) & 0xFF, (high >> 8) & 0xFF,
                  high & 0xFF, (low >> 24) & 0xFF, (low >> 16) & 0xFF);
    return text;
}

std::string CellTypeText(std::uint32_t high) {
    // These are bits 2 and 3 of the id's third byte: 0x94 there gives n = 1 and "MLC<2>".
    const unsigned n = (high >> 10) & 3;
    if (n == 0)
        return "SLC";
    return "MLC<" + std::to_string(2 * n) + ">";
}

// The loop runs on after a match so that the last one wins. A forced language missing from the
// list gives 0, not the user's language. An empty list gives 0 too, so check it before indexing.
int ChooseLanguageIndex(const std::vector<std::uint16_t>& ids, std::uint16_t forced, std::uint16_t user) {
    int chosen = -1;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const bool match = forced ? ids[i] == forced : PrimaryLanguage(ids[i]) == PrimaryLanguage(user);
        if (match)
            chosen = static_cast<int>(i);
    }
    return chosen < 0 ? 0 : chosen;
}

bool NeedsDatabaseNotice(std::uint16_t chipId, bool autoquit, bool noticeConfigured, std::uint16_t flags) {
    return chipId < 0x6300 && !autoquit && noticeConfigured &&
           (flags & (OP_FORMAT_DATA | OP_ERASE_MEDIA | OP_INIT_MEDIA)) != 0;
}

StateControls ControlsOf(DialogState state) {
    switch (state) {
    case DialogState::Searching: return {false, false, true, kOpSearching};
    case DialogState::WaitingForDevice: return {false, false, true, kOpConnectDevice};
    case DialogState::Ready: return {true, true, true, kOpReady};
    // Even closing is disabled during an update, and the operation is 0 because the status text
    // follows the running step.
    case DialogState::Updating: return {false, false, false, 0};
    case DialogState::Complete: return {false, false, true, kOpComplete};
    case DialogState::Error: return {false, false, true, kOpError};
    }
    return {false, false, true, 0};
}

const char* StateName(DialogState state) {
    switch (state) {
    case DialogState::Searching: return "Searching";
    case DialogState::WaitingForDevice: return "Waiting for a device";
    case DialogState::Ready: return "Ready";
    case DialogState::Updating: return "Updating";
    case DialogState::Complete: return "Complete";
    case DialogState::Error: return "Error";
    }
    return "";
}

}  // namespace hvx::updater
