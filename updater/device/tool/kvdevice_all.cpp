// kvdevice update --all: every player plugged in, each updated by a worker
// process of its own (`kvdevice --drive X update`) with its own log, and a
// table of how each ended. A worker updates only its player: it hides the
// others' drives and refuses a player that comes back as another one.

#include "updater/device/tool/kvdevice_update.h"

#include "platform/process.h"
#include "updater/device/tool/kvdevice_report.h"
#include "updater/device/tool/kvdevice_select.h"
#include "updater/device/tool/kvdevice_setup.h"
#include "updater/device/tool/kvdevice_stderr_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace hvx::kvdevice {

namespace fs = std::filesystem;

namespace {

struct Worker {
    Player player;
    std::string name;  // the player's serial number, or its drive letter
    fs::path log;
    fs::path output;
    std::unique_ptr<platform::ChildProcess> process;
    int exit = -1;
    bool ok = false;
    std::string error;
    std::string message;
};

// The string value of "key" in a JSON line kvdevice wrote; numbers as text.
std::string JsonValue(const std::string& line, const std::string& key) {
    const std::string needle = "\"" + key + "\":";
    const std::size_t at = line.rfind(needle);
    if (at == std::string::npos)
        return {};
    std::size_t i = at + needle.size();
    std::string value;
    if (i < line.size() && line[i] != '"') {
        while (i < line.size() && line[i] != ',' && line[i] != '}')
            value += line[i++];
        return value;
    }
    for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            if (line[i] == 'u' && i + 4 < line.size()) {
                value += static_cast<char>(std::strtol(line.substr(i + 1, 4).c_str(), nullptr, 16));
                i += 4;
                continue;
            }
        }
        value += line[i];
    }
    return value;
}

void Collect(Worker& w) {
    std::ifstream in(w.output);
    std::string line, result;
    while (std::getline(in, line))
        if (line.find("\"command\":\"update\"") != std::string::npos)
            result = line;
    w.ok = w.exit == 0 && JsonValue(result, "ok") == "true";
    if (!w.ok) {
        w.error = JsonValue(result, "error");
        w.message = JsonValue(result, "message");
        if (w.message.empty())
            w.message = "the worker ended with exit status " + std::to_string(w.exit) + " and no result";
    }
}

}  // namespace

int RunUpdateAll(const Options& options) {
    // Logs go where the command was started, or into the --log folder.
    std::error_code ec;
    const fs::path logs = options.log ? fs::path(*options.log) : fs::current_path(ec);
    if (!fs::is_directory(logs, ec)) {
        std::cerr << "kvdevice: with --all, --log names a folder for the players' logs; " << logs.string()
                  << " is not one\n";
        return kExitUsage;
    }
    const std::string* folder = options.folder ? &*options.folder : nullptr;
    if (int exit = EnterFolders("update", folder, options.json); exit >= 0)
        return exit;
    const fs::path firmware = fs::current_path(ec);

    std::vector<Worker> workers;
    {
        StderrLog log(options.verbose);
        std::string problem;
        std::unique_ptr<ConfiguredUpdater> c = ConfigureUpdater(log, problem);
        if (!c) {
            std::cerr << "kvdevice: " << problem << "\n";
            return kExitUsage;
        }
        for (const Player& p : FindPlayers(c->updater.get(), {1, 0}, true)) {
            Worker w;
            w.player = p;
            // A serial number is the player's name up to a length a file
            // name can carry.
            w.name = p.serial.empty() ? std::string("drive-") + p.letter : CompactSerial(p.serial).substr(0, 64);
            workers.push_back(std::move(w));
        }
        // Players that report one serial number are told apart by their
        // drive, so that no two share a log.
        std::vector<std::string> names;
        for (const Worker& w : workers)
            names.push_back(w.name);
        for (Worker& w : workers)
            if (std::count(names.begin(), names.end(), w.name) > 1 && !w.player.serial.empty())
                w.name += std::string("-drive-") + w.player.letter;
        for (Worker& w : workers)
            w.log = logs / ("kvdevice-update-" + w.name + ".log");
    }
    Report report;
    report.Text("command", "update");
    if (workers.empty()) {
        const std::string message = "no player found; plug one in (or check the cable)";
        std::cerr << "kvdevice: " << message << "\n";
        report.Flag("ok", false);
        report.Number("error", -22);
        report.Text("message", message);
        if (options.json) {
            report.PrintJson(std::cout);
            std::cout << "\n";
        } else {
            report.PrintText(std::cout);
        }
        return kExitFailed;
    }

    std::string problem;
    const std::string scratch = platform::make_private_scratch_folder("kvdevice-all", problem);
    if (scratch.empty()) {
        std::cerr << "kvdevice: " << problem << "\n";
        return kExitFailed;
    }
    for (Worker& w : workers) {
        std::vector<std::string> args = {"kvdevice", "--json", "--drive", std::string(1, w.player.letter),
                                         "--dir", firmware.string(), "--log", w.log.string()};
        if (options.formatData)
            args.push_back("--format");
        if (options.eraseMedia)
            args.push_back("--erase-media");
        if (options.defaultAnswers)
            args.push_back("--default");
        if (options.yes)
            args.push_back("--yes");
        if (options.dropUnreadable)
            args.push_back("--drop-unreadable");
        if (options.timeoutGiven) {
            args.push_back("--timeout");
            args.push_back(std::to_string(options.timeoutSeconds));
        }
        args.push_back("update");
        w.output = fs::path(scratch) / (w.name + ".out");
        platform::ChildStart started = platform::start_own_program(args, w.output.string());
        w.process = std::move(started.process);
        if (!w.process) {
            w.error = "not_updated";
            w.message = started.problem;
        }
        if (!options.json)
            std::cerr << "kvdevice: updating " << w.player.letter << ": (" << w.name << "), log " << w.log.string()
                      << "\n";
    }
    bool allOk = true;
    std::vector<Worker*> running;
    for (Worker& w : workers) {
        if (w.process) {
            running.push_back(&w);
            continue;
        }
        allOk = false;  // never started: its message says why
        if (!options.json)
            std::cerr << "kvdevice: " << w.player.letter << ": FAILED\n";
    }
    while (!running.empty()) {
        std::vector<platform::ChildProcess*> processes;
        for (Worker* w : running)
            processes.push_back(w->process.get());
        bool waited = false;
        const platform::ChildEnd end = platform::wait_for_any(processes, waited);
        if (!waited)
            break;
        Worker& w = *running[end.index];
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(end.index));
        w.exit = end.exit;
        Collect(w);
        allOk = allOk && w.ok;
        if (!options.json)
            std::cerr << "kvdevice: " << w.player.letter << ": " << (w.ok ? "updated" : "FAILED") << "\n";
    }
    if (!running.empty())
        allOk = false;  // the wait failed: how these ended is not known
    fs::remove_all(scratch, ec);

    for (const Worker& w : workers) {
        Report& r = report.Add("players");
        r.Text("drive", std::string(1, w.player.letter) + ":");
        if (!w.player.serial.empty())
            r.Text("serial", CompactSerial(w.player.serial));
        r.Flag("ok", w.ok);
        if (!w.ok) {
            r.Text("error", w.error);
            r.Text("message", w.message);
        }
        r.Text("log", w.log.string());
    }
    report.Flag("ok", allOk);
    if (options.json) {
        report.PrintJson(std::cout);
        std::cout << "\n";
        return allOk ? kExitOk : kExitFailed;
    }
    std::printf("%-6s %-18s %-8s %s\n", "drive", "serial", "result", "log / what failed");
    for (const Worker& w : workers)
        std::printf("%-6s %-18s %-8s %s\n", (std::string(1, w.player.letter) + ":").c_str(),
                    w.player.serial.empty() ? "-" : CompactSerial(w.player.serial).c_str(),
                    w.ok ? "updated" : "FAILED", (w.ok ? w.log.string() : w.message + " (log " + w.log.string() + ")").c_str());
    std::fflush(stdout);
    return allOk ? kExitOk : kExitFailed;
}

}  // namespace hvx::kvdevice
