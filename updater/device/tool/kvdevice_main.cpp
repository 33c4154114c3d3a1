// kvdevice: a small command-line tool over the updater's device layer for
// support and production use. It finds players on the USB bus (or on the
// virtual bus with HVX_SIM), shows what they report, and runs single update
// steps with the same classes the updater uses.

#include "platform/recording/recording_session.h"
#include "updater/device/kv_sdisk.h"
#include "updater/device/tool/kvdevice_commands.h"
#include "updater/device/tool/kvdevice_modes.h"
#include "updater/device/tool/kvdevice_select.h"
#include "updater/device/tool/kvdevice_update.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

// The build passes the kit's version; a build without it still says so.
#ifndef HVX_KIT_VERSION
#define HVX_KIT_VERSION "(version unknown)"
#endif

using namespace hvx::kvdevice;

namespace {

// This text repeats values that live elsewhere and must be changed along with them: the default of
// 300 seconds is kDefaultTimeoutSeconds, the exit statuses are the kExit constants, and the option
// names are compared one by one in main.
const char* kUsage =
    "usage: kvdevice [--json] [--verbose] [--mode hostlink|updater] [--drive X | --serial S] [--dir FOLDER]\n"
    "                COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  list                 every player found and the mode it runs in, one without a drive\n"
    "                       (mtp, or recovery and hid: stuck in its boot ROM) with what brings it back\n"
    "  info                 protocol version, chip id, ROM revision, media details and\n"
    "                       allocation table of the player\n"
    "  allocate [--yes]     erase the whole media and allocate it anew from the drive table\n"
    "                       (everything on the player is lost)\n"
    "  format [--fat16|--fat32] [--label TEXT] [--yes]\n"
    "                       format the first data volume (its files are lost)\n"
    "  write-firmware [--yes]\n"
    "                       write the drive table's firmware files into the system drives\n"
    "                       and verify them\n"
    "  detect               what is connected and in which mode (hostlink, limited, updater,\n"
    "                       mtp, recovery, hid; with the dialog's MSC/LIM/UPD/MTP/RCV/HID)\n"
    "  prepare              bring the player into a mode that takes firmware: reset it into\n"
    "                       recovery mode, download the updater image (--dir), wait for its drive\n"
    "  update [--format] [--erase-media] [--default] [--yes] [--drop-unreadable] [--log FILE]\n"
    "         [--timeout S] [--all]\n"
    "                       the whole update: bring the player into a mode that takes firmware,\n"
    "                       keep its hidden drives, write the firmware (--format: format the data\n"
    "                       area, --erase-media: erase the whole media first), put the hidden\n"
    "                       drives back and reset the player; --all: every player plugged in\n"
    "  backups              the images updates kept on this PC, per player\n"
    "  restore [--image settings.bin|janus.bin]\n"
    "                       write the player's kept images back to it (only to the player they\n"
    "                       came from); each is deleted once the player reads back equal\n"
    "\n"
    "Options:\n"
    "  --mode MODE          use only a player in this mode (default: updater, then hostlink)\n"
    "  --drive X            use the player on drive X: (see list)\n"
    "  --serial S           use the player with this chip serial number (hex, see list)\n"
    "                       allocate, format and write-firmware need one of these when\n"
    "                       several players are plugged in\n"
    "  --dir FOLDER         folder of the drive table's firmware files (default: current)\n"
    "  --yes                answer yes to the update's questions and to the question allocate,\n"
    "                       format and write-firmware ask before they destroy data (without it,\n"
    "                       a question is asked on the terminal, or refused when there is none:\n"
    "                       exit 2)\n"
    "  --default            format the data area without asking when the update must (as the\n"
    "                       updater's \"default\" switch)\n"
    "  --drop-unreadable    update even when HDS files of the player cannot be kept (unreadable,\n"
    "                       or a name no copy can hold): they are lost; without it such an update\n"
    "                       stops before the erase and names them\n"
    "  --log FILE           the updater's log of the update (--all: a folder, one log per player)\n"
    "  --timeout S          update, prepare: give up when no player is ready after S seconds\n"
    "                       (default 300); nothing is written to it. Ctrl+C stops a search\n"
    "                       the same way (exit 130)\n"
    "  --json               print the result as one JSON object (update: progress events before\n"
    "                       it, one object a line)\n"
    "  --verbose            print the device log to standard error\n"
    "  --record FILE        write the traffic with the player to FILE (docs/recordings.md)\n"
    "  -h, --help           this text\n"
    "  --version            the program's version\n"
    "\n"
    "Exit status: 0 success, 1 the device step failed, 2 bad usage, several players and none\n"
    "chosen (--drive, --serial), or a question refused (no terminal and no --yes), 130 interrupted.\n";

// What is wrong, then where to read more: the usage text is for --help.
int Usage(const std::string& problem) {
    // Goes to standard error, so a script that reads the --json output from standard output never
    // finds a usage message there. Returning the status lets a caller print and leave in one
    // statement.
    std::cerr << "kvdevice: " << problem << "\nTry 'kvdevice --help'.\n";
    return kExitUsage;
}

}  // namespace

// Works in three stages: the loop reads the arguments from left to right and checks each value on
// its own, the tests after it check how options and command fit together, and one of three runners
// then does the work. Tests that depend on the command wait for the end of the loop because the
// command word may come after its options, as in "--yes format".
int main(int argc, char** argv) {
    Options options;
    // The list is not changed after this, so the reference to the current argument and the
    // pointers returned by value() stay valid while i moves on.
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the argument after the option and moves i onto it, so the loop does not read it
        // again as an option or command. Null means the problem was already printed and the caller
        // only has to return kExitUsage.
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size()) {
                Usage(std::string(name) + " needs a value");
                return nullptr;
            }
            // The next argument is taken whatever it looks like: "--dir --json" makes "--json" the
            // folder and does not switch JSON on.
            return &args[++i];
        };
        // Answered as soon as it is reached, so a faulty argument behind it is not looked at,
        // while one in front of it has already ended the program with a usage error.
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return kExitOk;
        } else if (a == "--version") {
            std::cout << "kvdevice " << HVX_KIT_VERSION << "\n";
            return kExitOk;
        } else if (a == "--json") {
            options.json = true;
        } else if (a == "--verbose") {
            options.verbose = true;
        } else if (a == "--format") {
            options.formatData = true;
        } else if (a == "--erase-media") {
            options.eraseMedia = true;
        } else if (a == "--default") {
            options.defaultAnswers = true;
        } else if (a == "--yes") {
            options.yes = true;
        } else if (a == "--drop-unreadable") {
            options.dropUnreadable = true;
        } else if (a == "--all") {
            options.all = true;
        } else if (a == "--log") {
            const std::string* v = value("--log");
            if (!v)
                return kExitUsage;
            std::error_code ec;
            // Made absolute while the folder the tool was started from is still the current one.
            // --dir is only stored in this loop and entered later, so "--dir fw --log u.log" puts
            // the log in the starting folder and not in fw, whichever option comes first.
            options.log = std::filesystem::absolute(*v, ec).string();
        } else if (a == "--timeout") {
            const std::string* v = value("--timeout");
            if (!v)
                return kExitUsage;
            char* end = nullptr;
            const long seconds = std::strtol(v->c_str(), &end, 10);
            // strtol stops at the first character that is no digit, so "30s" leaves end at the "s"
            // and is refused. A number too large for long comes back as the largest long and fails
            // the upper limit, which also keeps the cast to int below from losing anything.
            if (v->empty() || *end != '\0' || seconds < 1 || seconds > 86400)
                return Usage("--timeout is a number of seconds from 1 to 86400, not \"" + *v + "\"");
            options.timeoutSeconds = static_cast<int>(seconds);
            options.timeoutGiven = true;
        } else if (a == "--image") {
            const std::string* v = value("--image");
            if (!v)
                return kExitUsage;
            // The match is exact and case-sensitive, so a path to an image or "Settings.bin" is
            // refused.
            if (*v != "settings.bin" && *v != "janus.bin")
                return Usage("--image is settings.bin or janus.bin, not \"" + *v + "\"");
            options.image = *v;
        } else if (a == "--fat16" || a == "--fat32") {
            // The field being set is what counts, so giving --fat16 twice is refused as well.
            // Options without such a test simply keep the last value given.
            if (options.fileSystem)
                return Usage("give only one of --fat16 and --fat32");
            options.fileSystem = a == "--fat16" ? 1 : 2;
        } else if (a == "--mode") {
            const std::string* v = value("--mode");
            if (!v)
                return kExitUsage;
            if (*v != "hostlink" && *v != "updater")
                return Usage("--mode is hostlink or updater, not \"" + *v + "\"");
            // An unset mode is a third state beside 0 and 1, which is why the field is optional
            // and not a plain number defaulting to 0.
            options.mode = *v == "updater" ? 1 : 0;
        } else if (a == "--label") {
            const std::string* v = value("--label");
            if (!v)
                return kExitUsage;
            options.label = *v;
        } else if (a == "--drive") {
            const std::string* v = value("--drive");
            if (!v)
                return kExitUsage;
            // The colon is taken off a copy, so the error message can still quote what the user
            // typed.
            std::string letter = *v;
            if (letter.size() == 2 && letter[1] == ':')
                letter.pop_back();
            // The cast matters: std::isalpha is undefined for a negative char, which a byte above
            // 127 becomes where char is signed. "E" and "E:" pass, "E:\" and "5" do not.
            if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])))
                return Usage("--drive is a drive letter such as E, not \"" + *v + "\"");
            // Stored in upper case, so "e:" and "E" select the same drive.
            options.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
        } else if (a == "--serial") {
            const std::string* v = value("--serial");
            if (!v)
                return kExitUsage;
            // Hex pairs, optionally separated by spaces or colons.
            options.serial = CompactSerial(*v);
            // Separators are counted in the text as typed, to be weighed against the compacted
            // serial below. In "0A 1B:2C" there are 2 of them beside 6 digits, which accounts for
            // all 8 characters.
            const auto separators = std::count_if(v->begin(), v->end(), [](char c) { return c == ' ' || c == ':'; });
            // The digits kept and the separators must add up to the typed length; a character that
            // is neither and was dropped in compacting would make the sum fall short. An odd
            // number of digits is refused because a byte takes two.
            if (options.serial->empty() || options.serial->size() % 2 ||
                options.serial->size() + std::size_t(separators) != v->size())
                return Usage("--serial is the chip serial number in hexadecimal, as list shows it");
        } else if (a == "--record") {
            const std::string* v = value("--record");
            if (!v)
                return kExitUsage;
            // Set while the arguments are still being read, before a command runs, so the
            // recording is requested ahead of the first device access made by a runner.
            hvx::platform::record_to(*v);
        } else if (a == "--dir") {
            const std::string* v = value("--dir");
            if (!v)
                return kExitUsage;
            options.folder = *v;
        } else if (!a.empty() && a[0] == '-') {
            // Has to stay behind the known options, since it refuses whatever still starts with a
            // dash. A new option therefore belongs above it.
            return Usage("unknown option '" + a + "'");
        } else if (options.command.empty()) {
            // The first bare word is the command; options may stand on either side of it, so
            // "--json list" and "list --json" give the same result.
            options.command = a;
        } else {
            return Usage("unexpected argument \"" + a + "\"");
        }
    }
    if (options.command.empty())
        return Usage("no command given");
    // Each of the two names one player by itself, and nothing here would decide which wins if they
    // disagreed.
    if (options.drive && options.serial)
        return Usage("give only one of --drive and --serial");
    // The search commands leave here, so a test that must also hold for detect and prepare has to
    // stand above this line.
    if (IsSearchCommand(options.command))
        return RunSearch(options);
    // Known commands come from two lists, and the same second list picks the runner at the end of
    // main.
    if (!IsCommand(options.command) && !IsUpdateCommand(options.command))
        return Usage("unknown command \"" + options.command + "\"");
    const bool update = options.command == "update";
    // An option the command has no use for is refused rather than ignored: someone who types
    // "format --erase-media" learns that the media would not be erased before anything is written.
    if (!update && (options.formatData || options.eraseMedia || options.defaultAnswers || options.all || options.log ||
                    options.dropUnreadable))
        return Usage("--format, --erase-media, --default, --drop-unreadable, --log and --all belong to the update "
                     "command");
    // These three ask before they destroy data, so they accept --yes although they are not the
    // update command.
    const bool destroys = options.command == "allocate" || options.command == "format" ||
                          options.command == "write-firmware";
    if (options.yes && !update && !destroys)
        return Usage("--yes belongs to update, allocate, format and write-firmware");
    // Only update gets this far with --all, because the test above refused it for the others.
    if (options.all && (options.drive || options.serial))
        return Usage("--all updates every player: give no --drive or --serial with it");
    if (options.timeoutGiven && options.command != "update" && options.command != "prepare")
        return Usage("--timeout belongs to the update and prepare commands");
    if (options.image && options.command != "restore")
        return Usage("--image belongs to the restore command");
    // Testing the command first means that a label given to another command is reported as
    // misplaced, whatever the label holds.
    if ((options.fileSystem || options.label) && options.command != "format")
        return Usage("--fat16, --fat32 and --label belong to the format command");
    // Eleven is the size of the name field in a FAT directory entry. The length is tested before
    // the characters, so a label that is too long gets its own message.
    if (options.label && options.label->size() > 11)
        return Usage("a volume label has at most 11 characters");
    if (options.label && !hvx::updater::KvIsFatLabel(*options.label))
        return Usage("a volume label holds printable ASCII characters other than \" * + , . / : ; < = > ? [ \\ ] |");
    // By now the options fit the command, and the status returned by the runner becomes the exit
    // status of the program.
    if (IsUpdateCommand(options.command))
        return RunUpdateCommand(options);
    return Run(options);
}
