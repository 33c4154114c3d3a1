/*
 * Answers the vendor operations of a player in MTP mode, each call working from the description it
 * is given and the player state file on disk. Operations that reset the player go through
 * change_player_mode and so rewrite its description; the others read or edit the drive table.
 * Erasing the boot manager only changes saved versions, and its effect shows at a later chip
 * reset, which loads the state again to choose between firmware and ROM.
 */
#include "simulator/player_mtp.h"

#include "simulator/player_modes.h"
#include "simulator/player_state.h"

namespace hvx::sim {

namespace {

constexpr std::uint16_t kOk = 0x2001;
constexpr std::uint16_t kGeneralError = 0x2002;
constexpr std::uint16_t kNotSupported = 0x2005;
constexpr std::uint16_t kParameterNotSupported = 0x2006;

}  // namespace

// Only the first system drive decides, even if later ones carry versions. A state that cannot be
// loaded counts as no boot manager.
bool boot_manager_present(const std::filesystem::path& folder) {
    auto s = load_player_state(folder / kPlayerStateFile, nullptr);
    if (!s)
        return false;
    for (const PlayerDrive& d : s->drives)
        if (d.type == kSystemDrive)
            return !(d.component == DriveVersion{} && d.product == DriveVersion{});
    return false;
}

MtpReply mtp_operation(const std::filesystem::path& root, const DeviceDescription& d, std::uint16_t code,
                       const std::vector<std::uint32_t>& params) {
    MtpReply reply;
    const std::filesystem::path folder = root / (d.name + ".d");
    // Touches the code only on failure; on success the reply keeps its initial 0x2001.
    auto change = [&](PlayerMode to, ModeChange why) {
        if (!change_player_mode(root, d, to, why).empty())
            reply.code = kGeneralError;
    };
    switch (code) {
    case 0x97F3:
        change(rom_mode(d), ModeChange::ResetToRom);
        break;
    case 0x97F4:
        if (params.size() != 1 || params[0] != 0)
            reply.code = kParameterNotSupported;
        else
            change(PlayerMode::Updater, ModeChange::ResetToUpdater);
        break;
    case 0x97F5: {
        auto s = load_player_state(folder / kPlayerStateFile, nullptr);
        if (params.size() != 2 || params[0] != 0xFE || params[1] != 7) {
            reply.code = kParameterNotSupported;
            break;
        }
        // Assumes failure first, so an unloadable state and a table without tag 0xFE both answer
        // 0x2002; the first matching drive replaces the code and fills the parameters.
        reply.code = kGeneralError;
        if (s)
            for (const PlayerDrive& drive : s->drives)
                if (drive.tag == 0xFE) {
                    reply.code = kOk;
                    reply.params = {drive.component.major, drive.component.minor, drive.component.revision};
                    break;
                }
        break;
    }
    case 0x97F2: {
        auto s = load_player_state(folder / kPlayerStateFile, nullptr);
        if (s) {
            for (PlayerDrive& drive : s->drives)
                if (drive.type == kSystemDrive) {
                    // Both versions must be cleared, because boot_manager_present still reports a
                    // boot manager if either one is set.
                    drive.product = drive.component = DriveVersion{};
                    break;
                }
            if (!save_player_state(folder / kPlayerStateFile, *s).empty())
                reply.code = kGeneralError;
        }
        break;
    }
    case 0x97F1:
        change(boot_manager_present(folder) ? firmware_mode(d) : rom_mode(d), ModeChange::ChipReset);
        break;
    default:
        reply.code = kNotSupported;
    }
    return reply;
}

}  // namespace hvx::sim
