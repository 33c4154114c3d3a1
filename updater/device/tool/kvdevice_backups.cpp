// kvdevice backups: the images updates keep on the PC, per player (the
// folder named by its serial number): hidden drives whose write-back failed,
// was skipped or did not fit, images left by an interrupted update, and the
// HDS files.

#include "platform/user_folders.h"
#include "updater/device/kv_kept_images.h"
#include "updater/device/tool/kvdevice_report.h"
#include "updater/device/tool/kvdevice_select.h"
#include "updater/device/tool/kvdevice_update.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace hvx::kvdevice {

namespace fs = std::filesystem;

namespace {

// Only the age of the file crosses from the file clock to the system clock, because the two may
// count from different epochs: a file written 90 s ago gives since = -90 s, which is added to the
// system clock's now. An unreadable time yields an empty string.
std::string LocalTime(const fs::path& file) {
    std::error_code ec;
    const auto written = fs::last_write_time(file, ec);
    if (ec)
        return {};
    const auto since = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        written - std::filesystem::file_time_type::clock::now());
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + since);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

}  // namespace

int RunBackups(const Options& options) {
    Report report;
    report.Text("command", "backups");
    const fs::path root = updater::KvKeptImages::DefaultRoot();
    auto print = [&] {
        if (options.json) {
            report.PrintJson(std::cout);
            std::cout << "\n";
        } else {
            report.PrintText(std::cout);
        }
    };
    // The call to user_state_folder serves only to fill in the reason. The message goes to stderr
    // and the report to stdout, so --json output stays parseable on failure too.
    if (root.empty()) {
        std::string why;
        platform::user_state_folder(why);
        const std::string message = "no state folder: " + why;
        std::cerr << "kvdevice: " << message << "\n";
        report.Flag("ok", false);
        report.Text("error", "no_state_folder");
        report.Text("message", message);
        print();
        return kExitFailed;
    }
    report.Text("folder", root.string());
    std::vector<fs::path> players;
    std::error_code ec;
    // With the error code passed, a root that cannot be opened gives an empty loop instead of an
    // exception, and the command then ends with found 0.
    for (const fs::directory_entry& e : fs::directory_iterator(root, ec))
        if (e.is_directory(ec))
            players.push_back(e.path());
    std::sort(players.begin(), players.end());
    int found = 0;
    for (const fs::path& player : players) {
        // The length test must run first, or the subtraction would wrap and compare would throw.
        // For a 12-character name and a 4-character serial, compare starts at 8, and a nonzero
        // result skips the folder.
        const std::string name = player.filename().string();
        // The folder ends with the serial number ("chip<id>-<serial>").
        if (options.serial && (name.size() < options.serial->size() ||
                               name.compare(name.size() - options.serial->size(), std::string::npos, *options.serial)))
            continue;
        std::vector<fs::path> files;
        // The fingerprint file is excluded by its full path, so a file of the same name in a
        // subfolder is still listed.
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(player, ec))
            if (e.is_regular_file(ec) && e.path().extension() != ".part" &&
                e.path() != player / updater::kPlayerFingerprintFile)
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            Report& r = report.Add("images");
            r.Text("player", name);
            r.Text("file", fs::relative(file, player, ec).string());
            // An unreadable size comes back as the largest unsigned value, which the cast reports
            // as -1.
            r.Number("bytes", static_cast<std::int64_t>(fs::file_size(file, ec)));
            r.Text("kept", LocalTime(file));
            ++found;
        }
    }
    // Finding nothing still counts as success.
    report.Number("found", found);
    report.Flag("ok", true);
    print();
    return kExitOk;
}

}  // namespace hvx::kvdevice
