#pragma once
// The main dialog's decisions that need no window: progress codes of drive
// operations, the file systems offered for a data area, the media panel's
// texts, the language chosen from the list, the post-update notice and the
// controls each window state enables. The dialog applies them; tests check
// them as tables.

#include <cstdint>
#include <string>
#include <vector>

namespace hvx::updater {

// The layouts of the main dialog.
enum class DialogLayout { Minimal = 1, Standard = 2, Advanced = 3 };

// Progress operation codes the dialog itself uses.
inline constexpr int kOpNone = 1;
inline constexpr int kOpError = 71;
inline constexpr int kOpComplete = 72;
inline constexpr int kOpModeChange = 77;
inline constexpr int kOpReady = 78;
inline constexpr int kOpConnectDevice = 79;
inline constexpr int kOpSearching = 80;
// The end of a run that wrote nothing ("Not updated").
inline constexpr int kOpNotUpdated = 81;

// The code ReportDriveOperation passes on for `base` and a drive-table index.
int DriveOperationCode(int base, int driveIndex, int firstImage);

// File systems of the data area's list: item data 0 default, 1 FAT, 2 FAT32.
struct FileSystemOffer {
    bool fat = false;
    bool fat32 = false;
    std::uint8_t configured = 0;  // what the configuration holds afterwards
};
FileSystemOffer OfferFileSystems(std::uint64_t freeBytes, std::uint64_t totalMegabytes, std::uint32_t sectorSize,
                                 std::uint64_t sectorCount, std::uint8_t configured);

const char* MediaTypeText(std::uint8_t type);
const char* NandMakerText(std::uint8_t maker);
// "%x.%x.%x%x%x%x": the high word's four bytes, then the low word's top two.
std::string NandIdText(std::uint32_t high, std::uint32_t low);
// "SLC", or "MLC<2n>" from bits 10 and 11 of the id's high word.
std::string CellTypeText(std::uint32_t high);

// The index of the list entry to select: the last equal to `forced` when a
// language was forced, else the last of the user's primary language, else 0.
int ChooseLanguageIndex(const std::vector<std::uint16_t>& ids, std::uint16_t forced, std::uint16_t user);

// Whether the player's internal database must be rebuilt after the update.
bool NeedsDatabaseNotice(std::uint16_t chipId, bool autoquit, bool noticeConfigured, std::uint16_t flags);

// The states of the window and what each enables.
enum class DialogState { Searching, WaitingForDevice, Ready, Updating, Complete, Error };
struct StateControls {
    bool start;
    bool options;
    bool close;
    int operation;  // the status text's operation code; 0 when it depends
};
StateControls ControlsOf(DialogState state);
const char* StateName(DialogState state);

}  // namespace hvx::updater
