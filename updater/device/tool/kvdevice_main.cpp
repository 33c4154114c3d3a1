// kvdevice: a small command-line tool over the updater's device layer for
// support and production use. It finds players on the USB bus (or on the
// virtual bus with HVX_SIM), shows what they report, and runs single update
// steps with the same classes the updater uses.

#include "updater/device/kv_sdisk.h"
#include "updater/device/tool/kvdevice_commands.h"
#include "updater/device/tool/kvdevice_modes.h"
#include "updater/device/tool/kvdevice_select.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

using namespace hvx::kvdevice;

namespace {

const char* kUsage =
    "usage: kvdevice [--json] [--verbose] [--mode hostlink|updater] [--drive X | --serial S] [--dir FOLDER]\n"
    "                COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  list                 the players found and the mode each runs in\n"
    "  info                 protocol version, chip id, ROM revision, media details and\n"
    "                       allocation table of the player\n"
    "  allocate             erase the whole media and allocate it anew from the drive table\n"
    "                       (everything on the player is lost)\n"
    "  format [--fat16|--fat32] [--label TEXT]\n"
    "                       format the first data volume (its files are lost)\n"
    "  write-firmware       write the drive table's firmware files into the system drives\n"
    "                       and verify them\n"
    "  detect               what is connected and in which mode (hostlink, limited, updater,\n"
    "                       mtp, recovery, hid; with the dialog's MSC/LIM/UPD/MTP/RCV/HID)\n"
    "  prepare              bring the player into a mode that takes firmware: reset it into\n"
    "                       recovery mode, download the updater image (--dir), wait for its drive\n"
    "\n"
    "Options:\n"
    "  --mode MODE          use only a player in this mode (default: updater, then hostlink)\n"
    "  --drive X            use the player on drive X: (see list)\n"
    "  --serial S           use the player with this chip serial number (hex, see list)\n"
    "                       allocate, format and write-firmware need one of these when\n"
    "                       several players are plugged in\n"
    "  --dir FOLDER         folder of the drive table's firmware files (default: current)\n"
    "  --json               print the result as one JSON object\n"
    "  --verbose            print the device log to standard error\n"
    "  --help               this text\n"
    "\n"
    "Exit status: 0 success, 1 the device step failed, 2 bad usage.\n";

int Usage(const std::string& problem) {
    std::cerr << "kvdevice: " << problem << "\n" << kUsage;
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size()) {
                Usage(std::string(name) + " needs a value");
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return kExitOk;
        } else if (a == "--json") {
            options.json = true;
        } else if (a == "--verbose") {
            options.verbose = true;
        } else if (a == "--fat16" || a == "--fat32") {
            if (options.fileSystem)
                return Usage("give only one of --fat16 and --fat32");
            options.fileSystem = a == "--fat16" ? 1 : 2;
        } else if (a == "--mode") {
            const std::string* v = value("--mode");
            if (!v)
                return kExitUsage;
            if (*v != "hostlink" && *v != "updater")
                return Usage("--mode is hostlink or updater, not \"" + *v + "\"");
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
            std::string letter = *v;
            if (letter.size() == 2 && letter[1] == ':')
                letter.pop_back();
            if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])))
                return Usage("--drive is a drive letter such as E, not \"" + *v + "\"");
            options.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
        } else if (a == "--serial") {
            const std::string* v = value("--serial");
            if (!v)
                return kExitUsage;
            // Hex pairs, optionally separated by spaces or colons.
            options.serial = CompactSerial(*v);
            const auto separators = std::count_if(v->begin(), v->end(), [](char c) { return c == ' ' || c == ':'; });
            if (options.serial->empty() || options.serial->size() % 2 ||
                options.serial->size() + std::size_t(separators) != v->size())
                return Usage("--serial is the chip serial number in hexadecimal, as list shows it");
        } else if (a == "--dir") {
            const std::string* v = value("--dir");
            if (!v)
                return kExitUsage;
            options.folder = *v;
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option " + a);
        } else if (options.command.empty()) {
            options.command = a;
        } else {
            return Usage("unexpected argument \"" + a + "\"");
        }
    }
    if (options.command.empty())
        return Usage("no command given");
    if (options.drive && options.serial)
        return Usage("give only one of --drive and --serial");
    if (IsSearchCommand(options.command))
        return RunSearch(options);
    if (!IsCommand(options.command))
        return Usage("unknown command \"" + options.command + "\"");
    if ((options.fileSystem || options.label) && options.command != "format")
        return Usage("--fat16, --fat32 and --label belong to the format command");
    if (options.label && options.label->size() > 11)
        return Usage("a volume label has at most 11 characters");
    if (options.label && !hvx::updater::KvIsFatLabel(*options.label))
        return Usage("a volume label holds printable ASCII characters other than \" * + , . / : ; < = > ? [ \\ ] |");
    return Run(options);
}
