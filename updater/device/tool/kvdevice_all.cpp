// kvdevice update --all: every player plugged in, each updated by a worker
// process of its own (`kvdevice --drive X update`) with its own log, and a
// table of how each ended. A worker updates only its player: it hides the
// others' drives and refuses a player that comes back as another one.

#include "updater/device/tool/kvdevice_update.h"

#include "updater/device/tool/kvdevice_report.h"
#include "updater/device/tool/kvdevice_select.h"
#include "updater/device/tool/kvdevice_setup.h"
#include "updater/device/tool/kvdevice_stderr_log.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace hvx::kvdevice {

namespace fs = std::filesystem;

namespace {

struct Worker {
    Player player;
    std::string name;  // the player's serial number, or its drive letter
    fs::path log;
    fs::path output;
    pid_t pid = -1;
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

pid_t Start(const std::vector<std::string>& args, const fs::path& output) {
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0)
        ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    ::_exit(127);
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
            w.name = p.serial.empty() ? std::string("drive-") + p.letter : CompactSerial(p.serial);
            w.log = logs / ("kvdevice-update-" + w.name + ".log");
            workers.push_back(w);
        }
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

    char scratch[] = "/tmp/kvdevice-all-XXXXXX";
    if (!::mkdtemp(scratch)) {
        std::cerr << "kvdevice: cannot make a scratch folder in /tmp\n";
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
        args.push_back("update");
        w.output = fs::path(scratch) / (w.name + ".out");
        w.pid = Start(args, w.output);
        if (!options.json)
            std::cerr << "kvdevice: updating " << w.player.letter << ": (" << w.name << "), log " << w.log.string()
                      << "\n";
    }
    bool allOk = true;
    for (std::size_t left = workers.size(); left > 0;) {
        int status = 0;
        const pid_t pid = ::wait(&status);
        if (pid < 0)
            break;
        for (Worker& w : workers)
            if (w.pid == pid) {
                w.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                Collect(w);
                allOk = allOk && w.ok;
                --left;
                if (!options.json)
                    std::cerr << "kvdevice: " << w.player.letter << ": " << (w.ok ? "updated" : "FAILED") << "\n";
            }
    }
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
                    w.ok ? "updated" : "FAILED", w.ok ? w.log.c_str() : (w.message + " (log " + w.log.string() + ")").c_str());
    std::fflush(stdout);
    return allOk ? kExitOk : kExitFailed;
}

}  // namespace hvx::kvdevice
