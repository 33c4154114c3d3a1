// kvdevice_bench: the updater's device layer on a virtual player, through
// the real transport (CKvScsi_Nt over the virtual bus). Formats data drives
// of 1, 4, 32 and 256 GiB (sparse media images) and writes and verifies firmware
// images; beside each format, mkfs.fat makes the same file system on a
// sparse image of the same size. Every case runs in a child process of its
// own, repeated, and the table shows per case:
//   work ms   median time of the work alone (player set-up excluded; for
//             mkfs.fat the whole process)
//   proc ms   median lifetime of the child process
//   dev W/R   bytes moved to and from the device by the transport (for
//             mkfs.fat: bytes it wrote and read, from /proc/<pid>/io)
//   cmds      pass-through commands; sector calls go beside them
//   peak RSS  the child's ru_maxrss, the largest of the repetitions
//   sys W/R   bytes the whole process passed to write and read calls
//             (the simulator's media image and state file included)
//
// The whole update (3 x 1 MiB images, erase, allocation, format, hidden
// drives kept and written back) on 64 MiB and 1 GiB media, and with larger
// images on 1 GiB media, goes beside dd writing (and flushing, conv=fsync,
// as the update's kept files are flushed) and reading back the same bytes on
// a sparse file of the media's size; the ratio is the figure. Beside it the
// processor time of the whole, of the virtual bus and simulated player below
// the transport, and of the product (the difference), the steps that took
// the time, and the peak memory by image size. The aims close the table.
//
// Usage: kvdevice_bench [--repeat N] [--work DIR] [--sizes-gib A,B,...] [--image-mib A,B,...]
//                       [--update-media-mib A,B,...] [--update-image-mib A,B,...]

#include "updater/device/bench/bench_cases.h"
#include "updater/device/bench/bench_player.h"
#include "updater/device/bench/child_process.h"
#include "updater/device/kv_sdisk.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace hvx::updater::bench {
namespace {

constexpr std::uint64_t kGiB = 1ull << 30;
constexpr std::uint64_t kMiB = 1ull << 20;

// ---- the child side: one case, its figures on standard output ----

int RunCaseInThisProcess(const std::map<std::string, std::string>& options) {
    auto number = [&](const char* key, std::uint64_t fallback) {
        auto it = options.find(key);
        return it == options.end() ? fallback : std::strtoull(it->second.c_str(), nullptr, 10);
    };
    const std::string kind = options.at("case");
    const std::filesystem::path work = options.count("work") ? options.at("work") : "/tmp";
    CaseFigures figures;
    if (kind == "format" || kind == "idle")
        figures = RunFormatCase(work, number("bytes", kGiB), static_cast<std::uint8_t>(number("preference", 2)),
                                kind == "format");
    else if (kind == "firmware")
        figures = RunFirmwareCase(work, number("bytes", 4 * kMiB), static_cast<int>(number("images", 3)));
    else if (kind == "update")
        figures = RunUpdateCase(work, number("media", 64 * kMiB), number("bytes", kMiB),
                                static_cast<int>(number("images", 3)));
    else {
        std::fprintf(stderr, "unknown case %s\n", kind.c_str());
        return 2;
    }
    std::printf("result=%d wall_ms=%.3f written=%" PRIu64 " read=%" PRIu64 " commands=%" PRIu64
                " sector_calls=%" PRIu64 "\n",
                figures.result, figures.wallMs, figures.counts.bytesWritten, figures.counts.bytesRead,
                figures.counts.commands, figures.counts.sectorCalls);
    if (kind == "update")
        std::printf("cpu_ms=%.3f bus_cpu_ms=%.3f\n", figures.cpuMs, figures.counts.busCpuNs / 1e6);
    for (const auto& [phase, ms] : figures.phaseMs) {
        std::string key = phase;
        for (char& c : key)
            if (c == ' ' || c == '=')
                c = '_';
        std::printf("phase:%s=%.3f\n", key.c_str(), ms);
    }
    if (figures.result)
        std::fprintf(stderr, "case %s failed: %s (%d)\n", kind.c_str(), figures.failure.c_str(), figures.result);
    return figures.result ? 1 : 0;
}

// ---- the parent side: cases, repetitions, the table ----

struct Row {
    std::string name;
    bool failed = false;
    std::vector<double> workMs;
    std::vector<double> processMs;
    long peakRssKib = 0;
    std::uint64_t devWritten = 0, devRead = 0, commands = 0, sectorCalls = 0;
    std::uint64_t sysWritten = 0, sysRead = 0;
    bool transportFigures = true;  // false for mkfs.fat
    std::map<std::string, double> phaseMs;  // of the last run
    std::vector<double> cpuMs;              // processor time of the work (updates)
    std::vector<double> busCpuMs;           // of it, below the transport (updates)
};

std::map<std::string, std::string> ParseKeyValues(const std::string& line) {
    std::map<std::string, std::string> values;
    std::istringstream words(line);
    std::string word;
    while (words >> word)
        if (auto eq = word.find('='); eq != std::string::npos)
            values[word.substr(0, eq)] = word.substr(eq + 1);
    return values;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs this program's case `args` `repeat` times.
Row MeasureCase(const std::string& name, const std::vector<std::string>& args, int repeat) {
    Row row;
    row.name = name;
    for (int i = 0; i < repeat && !row.failed; ++i) {
        std::vector<std::string> argv = {SelfPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildRun run = RunChild(argv);
        auto figures = ParseKeyValues(run.output);
        if (!run.started || run.exitCode != 0 || !figures.count("result")) {
            row.failed = true;
            break;
        }
        row.workMs.push_back(std::stod(figures["wall_ms"]));
        row.processMs.push_back(run.wallMs);
        row.peakRssKib = std::max(row.peakRssKib, run.peakRssKib);
        row.devWritten = std::stoull(figures["written"]);
        row.devRead = std::stoull(figures["read"]);
        row.commands = std::stoull(figures["commands"]);
        row.sectorCalls = std::stoull(figures["sector_calls"]);
        row.sysWritten = run.writeCalls;
        row.sysRead = run.readCalls;
        if (figures.count("cpu_ms"))
            row.cpuMs.push_back(std::stod(figures["cpu_ms"]));
        if (figures.count("bus_cpu_ms"))
            row.busCpuMs.push_back(std::stod(figures["bus_cpu_ms"]));
        row.phaseMs.clear();
        for (const auto& [key, value] : figures)
            if (key.rfind("phase:", 0) == 0)
                row.phaseMs[key.substr(6)] = std::stod(value);
    }
    return row;
}

// Runs `argv` `repeat` times, each on a fresh sparse `image` of `fileBytes`;
// the figures are the process's own.
Row MeasureOnSparseFile(const std::string& name, const std::string& image, std::uint64_t fileBytes,
                        const std::vector<std::string>& argv, int repeat) {
    Row row;
    row.name = name;
    row.transportFigures = false;
    for (int i = 0; i < repeat && !row.failed; ++i) {
        std::filesystem::remove(image);
        if (FILE* f = std::fopen(image.c_str(), "wb")) {
            std::fclose(f);
            std::filesystem::resize_file(image, fileBytes);
        }
        ChildRun run = RunChild(argv);
        if (!run.started || run.exitCode != 0) {
            std::fprintf(stderr, "%s failed (exit %d): %s\n", argv.front().c_str(), run.exitCode, run.output.c_str());
            row.failed = true;
            break;
        }
        row.workMs.push_back(run.wallMs);
        row.processMs.push_back(run.wallMs);
        row.peakRssKib = std::max(row.peakRssKib, run.peakRssKib);
        row.devWritten = row.sysWritten = run.writeCalls;
        row.devRead = row.sysRead = run.readCalls;
    }
    std::filesystem::remove(image);
    return row;
}

// dd writing `written` bytes into a sparse file of `fileBytes` (as the
// virtual player's media image is), flushed to the disk before it ends, and
// reading `read` bytes back, in 64 KiB blocks as the transport moves them.
Row MeasureDd(const std::string& name, const std::filesystem::path& work, std::uint64_t fileBytes,
              std::uint64_t written, std::uint64_t read, int repeat) {
    const std::string image = (work / "dd.img").string();
    const std::uint64_t block = 64 * 1024;
    const std::string script = "dd if=/dev/zero of=" + image + " bs=" + std::to_string(block) + " count=" +
                               std::to_string((written + block - 1) / block) + " conv=notrunc,fsync status=none && dd if=" +
                               image + " of=/dev/null bs=" + std::to_string(block) + " count=" +
                               std::to_string((read + block - 1) / block) + " status=none";
    return MeasureOnSparseFile(name, image, fileBytes, {"sh", "-c", script}, repeat);
}

// mkfs.fat making the layout the formatter chose (FAT type, cluster size,
// reserved sectors, root entries, label) on a fresh sparse image of
// `driveBytes`.
Row MeasureMkfs(const std::string& name, const std::filesystem::path& work, std::uint64_t driveBytes,
                std::uint8_t preference, int repeat) {
    Row row;
    row.name = name;
    row.transportFigures = false;
    CKvSDisk disk(driveBytes / 512, 512, "HVXCAM", 6, preference);
    if (disk.GetLastError()) {
        row.failed = true;
        return row;
    }
    const bool fat32 = disk.FatType() == CKvSDisk::kFat32;
    const std::string image = (work / "mkfs.img").string();
    std::vector<std::string> argv = {"mkfs.fat", "-F", fat32 ? "32" : "16", "-S", "512", "-s",
                                     std::to_string(disk.SectorsPerCluster()), "-n", "HVXCAM", "-i", "48565843"};
    if (fat32)
        argv.insert(argv.end(), {"-R", std::to_string(CKvSDisk::kFat32ReservedSectors)});
    else
        argv.insert(argv.end(), {"-r", std::to_string(CKvSDisk::kFat16RootEntries)});
    argv.push_back(image);
    return MeasureOnSparseFile(name, image, driveBytes, argv, repeat);
}

std::string Mib(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / kMiB);
    return text;
}

void PrintHeader() {
    std::printf("%-34s %10s %10s %10s %10s %12s %9s %10s %10s\n", "case", "work ms", "proc ms", "dev W MiB",
                "dev R MiB", "cmds/calls", "peak MiB", "sys W MiB", "sys R MiB");
}

void PrintRow(const Row& row) {
    if (row.failed) {
        std::printf("%-34s FAILED (see the messages above)\n", row.name.c_str());
        return;
    }
    std::string calls = row.transportFigures
                            ? std::to_string(row.commands) + "/" + std::to_string(row.sectorCalls)
                            : std::string("-");
    std::printf("%-34s %10.1f %10.1f %10s %10s %12s %9.1f %10s %10s\n", row.name.c_str(), Median(row.workMs),
                Median(row.processMs), Mib(row.devWritten).c_str(), Mib(row.devRead).c_str(), calls.c_str(),
                row.peakRssKib / 1024.0, Mib(row.sysWritten).c_str(), Mib(row.sysRead).c_str());
    std::fflush(stdout);
}

std::vector<std::uint64_t> ParseList(const std::string& text) {
    std::vector<std::uint64_t> values;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ','))
        if (!item.empty())
            values.push_back(std::strtoull(item.c_str(), nullptr, 10));
    return values;
}

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--repeat N] [--work DIR] [--sizes-gib A,B,...] [--image-mib A,B,...] "
                 "[--update-media-mib A,B,...] [--update-image-mib A,B,...]\n",
                 program);
    return 2;
}

// "aim: <what>: <ratio> (met|missed)".
std::string Aim(const std::string& what, double ratio, double limit) {
    char text[200];
    std::snprintf(text, sizeof text, "  aim: %s: %.2f (%s)", what.c_str(), ratio, ratio <= limit ? "met" : "missed");
    return text;
}

int RunAll(int repeat, const std::filesystem::path& workParent, const std::vector<std::uint64_t>& sizesGib,
           const std::vector<std::uint64_t>& imageMib, const std::vector<std::uint64_t>& updateMib,
           const std::vector<std::uint64_t>& updateImageMib) {
    WorkFolder work(workParent);
    if (work.Path().empty()) {
        std::fprintf(stderr, "cannot make a scratch folder under %s\n", workParent.c_str());
        return 1;
    }
    const std::string folder = work.Path().string();
    std::printf("Device layer on a virtual player through CKvScsi_Nt; %d run(s) per case, each in its own process.\n"
                "Sparse images in %s. Format cases: write and verify of every sector laid down.\n\n",
                repeat, folder.c_str());
    PrintHeader();
    bool failed = false;
    std::vector<std::pair<std::string, long>> formatPeaks;
    std::vector<std::string> aims;
    auto show = [&](const Row& row) {
        PrintRow(row);
        failed = failed || row.failed;
        return row;
    };

    const std::uint64_t largest = sizesGib.empty() ? 1 : *std::max_element(sizesGib.begin(), sizesGib.end());
    Row floor = show(MeasureCase("player only " + std::to_string(largest) + " GiB (set-up floor)",
                                 {"--case", "idle", "--bytes", std::to_string(largest * kGiB), "--work", folder},
                                 repeat));
    struct FormatCase {
        std::string name;
        std::string mkfsName;
        std::uint64_t bytes;
        std::uint8_t preference;
    };
    // The product prefers FAT32 (preference 2); one FAT16 layout for contrast.
    std::vector<FormatCase> formats = {
        {"format 1 GiB FAT16 (preference 0)", "  mkfs.fat 1 GiB FAT16", kGiB, 0}};
    for (std::uint64_t gib : sizesGib)
        formats.push_back({"format " + std::to_string(gib) + " GiB FAT32",
                           "  mkfs.fat " + std::to_string(gib) + " GiB FAT32", gib * kGiB, 2});
    for (const FormatCase& c : formats) {
        Row row = show(MeasureCase(c.name,
                                   {"--case", "format", "--bytes", std::to_string(c.bytes), "--preference",
                                    std::to_string(c.preference), "--work", folder},
                                   repeat));
        if (!row.failed && c.preference == 2)
            formatPeaks.emplace_back(c.name.substr(7), row.peakRssKib);
        Row mkfs = show(MeasureMkfs(c.mkfsName, work.Path(), c.bytes, c.preference, repeat));
        if (!row.failed && !mkfs.failed && c.bytes == 32 * kGiB && c.preference == 2 && Median(mkfs.workMs) > 0)
            aims.push_back(Aim("format 32 GiB within 1.0 x mkfs.fat with the same cluster size",
                               Median(row.workMs) / Median(mkfs.workMs), 1.0));
    }
    for (std::uint64_t mib : imageMib) {
        const std::string name = "firmware 3 x " + std::to_string(mib) + " MiB write+verify";
        show(MeasureCase(name,
                         {"--case", "firmware", "--bytes", std::to_string(mib * kMiB), "--images", "3", "--work",
                          folder},
                         repeat));
    }
    struct UpdateCase {
        std::uint64_t mediaMib;
        std::uint64_t imageMib;
    };
    std::vector<UpdateCase> updates;
    for (std::uint64_t mib : updateMib)
        updates.push_back({mib, 1});
    for (std::uint64_t mib : updateImageMib)
        if (mib != 1)
            updates.push_back({1024, mib});
    std::vector<std::pair<std::string, long>> updatePeaks;
    std::vector<std::string> ratios;
    for (const UpdateCase& u : updates) {
        const std::string media = u.mediaMib >= 1024 ? std::to_string(u.mediaMib / 1024) + " GiB"
                                                     : std::to_string(u.mediaMib) + " MiB";
        const std::string what = media + " media, 3 x " + std::to_string(u.imageMib) + " MiB";
        Row row = show(MeasureCase("update " + what,
                                   {"--case", "update", "--media", std::to_string(u.mediaMib * kMiB), "--bytes",
                                    std::to_string(u.imageMib * kMiB), "--images", "3", "--work", folder},
                                   repeat));
        if (row.failed)
            continue;
        updatePeaks.emplace_back("3 x " + std::to_string(u.imageMib) + " MiB on " + media, row.peakRssKib);
        Row dd = show(MeasureDd("  dd same bytes, fsync, " + media, work.Path(), u.mediaMib * kMiB, row.devWritten,
                                row.devRead, repeat));
        if (dd.failed || Median(dd.workMs) <= 0)
            continue;
        const double whole = Median(row.cpuMs), bus = Median(row.busCpuMs);
        char text[300];
        std::snprintf(text, sizeof text,
                      "  %s: update %.1f ms, dd %.1f ms, ratio %.2f; processor %.1f ms (product %.1f, virtual "
                      "bus and player %.1f), product / dd %.2f",
                      what.c_str(), Median(row.workMs), Median(dd.workMs), Median(row.workMs) / Median(dd.workMs),
                      whole, whole - bus, bus, (whole - bus) / Median(dd.workMs));
        ratios.push_back(text);
        if (u.mediaMib == 1024 && u.imageMib == 4) {
            aims.push_back(Aim("whole update, 1 GiB media, 3 x 4 MiB images, within 2.0 x dd with fsync",
                               Median(row.workMs) / Median(dd.workMs), 2.0));
            aims.push_back(Aim("the product's processor time within 1.2 x dd's wall time (same case)",
                               (whole - bus) / Median(dd.workMs), 1.2));
        }
        std::vector<std::pair<double, std::string>> phases;
        for (const auto& [phase, ms] : row.phaseMs)
            phases.emplace_back(ms, phase);
        std::sort(phases.rbegin(), phases.rend());
        std::string top = "    where the time went (last run):";
        for (std::size_t i = 0; i < phases.size() && i < 6; ++i) {
            char step[96];
            std::snprintf(step, sizeof step, " %s %.1f ms;", phases[i].second.c_str(), phases[i].first);
            top += step;
        }
        ratios.push_back(top);
    }
    if (!ratios.empty()) {
        std::printf("\nWhole update beside dd moving the same bytes (medians; processor time of every thread):\n");
        for (const std::string& line : ratios)
            std::printf("%s\n", line.c_str());
        std::printf("Peak memory of the updates:");
        for (const auto& [name, kib] : updatePeaks)
            std::printf("  %s: %.1f MiB;", name.c_str(), kib / 1024.0);
        std::printf("\n");
    }

    if (!formatPeaks.empty()) {
        long low = formatPeaks.front().second, high = low;
        std::printf("\nPeak memory of the FAT32 formats by drive size:");
        for (const auto& [name, kib] : formatPeaks) {
            std::printf("  %s %.1f MiB", name.c_str(), kib / 1024.0);
            low = std::min(low, kib);
            high = std::max(high, kib);
        }
        std::printf("\nspread %ld KiB; set-up floor %.1f MiB.\n", high - low, floor.peakRssKib / 1024.0);
    }
    if (!aims.empty()) {
        std::printf("\nAims (medians of one run; the machine's load moves them):\n");
        for (const std::string& line : aims)
            std::printf("%s\n", line.c_str());
    }
    return failed ? 1 : 0;
}

}  // namespace
}  // namespace hvx::updater::bench

int main(int argc, char** argv) {
    using namespace hvx::updater::bench;
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return Usage(argv[0]);
        if (arg.rfind("--", 0) != 0 || i + 1 >= argc)
            return Usage(argv[0]);
        options[arg.substr(2)] = argv[++i];
    }
    if (options.count("case"))
        return RunCaseInThisProcess(options);

    const int repeat = options.count("repeat") ? std::atoi(options["repeat"].c_str()) : 5;
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path work = options.count("work") ? options["work"] : (tmp && *tmp ? tmp : "/tmp");
    const std::vector<std::uint64_t> sizes = ParseList(options.count("sizes-gib") ? options["sizes-gib"] : "1,4,32,256");
    const std::vector<std::uint64_t> images = ParseList(options.count("image-mib") ? options["image-mib"] : "1,4");
    const std::vector<std::uint64_t> updates =
        ParseList(options.count("update-media-mib") ? options["update-media-mib"] : "64,1024");
    // Larger images, each on 1 GiB media.
    const std::vector<std::uint64_t> updateImages =
        ParseList(options.count("update-image-mib") ? options["update-image-mib"] : "4,16");
    if (repeat < 1)
        return Usage(argv[0]);
    return RunAll(repeat, std::filesystem::absolute(work), sizes, images, updates, updateImages);
}
