// linux_flush_bench: what the Linux raw disk's flush after every write costs
// on a real kernel block device. A loop device over a preallocated file in
// the scratch folder (on the machine's own disk, whose flushes are real)
// takes the same bytes three ways: through the backend as the updater
// writes them (64 KiB a call, each flushed and dropped from the cache before
// the call returns), in 64 KiB writes with one flush at the end (one flush
// per drive, before anything that depends on it), and with no flush at all
// (the page cache alone: the floor). The sizes stand for a format's FAT
// writes (8 MiB for 32 GiB, 64 MiB for 256 GiB). Needs root for losetup;
// says why and ends with status 0 where it cannot have a loop device.
//
// Usage: linux_flush_bench [--mib A,B,...] [--repeat N] [--work DIR]

#include "platform/linux/linux_raw_disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kWrite = 64 * 1024;

std::string Run(const std::string& command, int& status) {
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        status = ::pclose(p);
    } else {
        status = -1;
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// A loop device over `file`, detached when this goes.
class Loop {
public:
    explicit Loop(const fs::path& file) {
        int status = 0;
        std::string out = Run("losetup -f --show '" + file.string() + "'", status);
        if (status == 0 && out.rfind("/dev/loop", 0) == 0)
            node_ = out;
        else
            why_ = "losetup refused: " + out;
    }
    ~Loop() {
        int status = 0;
        if (!node_.empty())
            Run("losetup -d " + node_, status);
    }
    const std::string& Node() const { return node_; }
    const std::string& Why() const { return why_; }

private:
    std::string node_, why_;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// The backend's own writes: each call flushed before it returns.
double ThroughBackend(const std::string& node, std::uint64_t bytes, const std::vector<std::uint8_t>& block) {
    hvx::platform::LinuxDiskNodes nodes{node, node, "", {}, true};
    hvx::platform::LinuxSystemPaths paths;
    paths.mount_table = "/dev/null";
    int error = 0;
    auto disk = hvx::platform::open_linux_raw_disk(nodes, paths, error);
    if (!disk)
        return -1;
    const auto start = Clock::now();
    for (std::uint64_t at = 0; at < bytes; at += kWrite)
        if (disk->write(at, block) != 0)
            return -1;
    return Ms(start);
}

// The same writes with one flush at the end (`flush` false: none).
double PlainWrites(const std::string& node, std::uint64_t bytes, const std::vector<std::uint8_t>& block, bool flush) {
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const auto start = Clock::now();
    bool ok = true;
    for (std::uint64_t at = 0; ok && at < bytes; at += kWrite)
        ok = ::pwrite(fd, block.data(), block.size(), off_t(at)) == ssize_t(block.size());
    if (ok && flush) {
        ok = ::fdatasync(fd) == 0;
        ::posix_fadvise(fd, 0, off_t(bytes), POSIX_FADV_DONTNEED);
    }
    const double ms = Ms(start);
    if (!flush)
        ::fdatasync(fd);  // outside the time: the next case starts clean
    ::close(fd);
    return ok ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2)
        options[std::string(argv[i]).substr(2)] = argv[i + 1];
    std::vector<std::uint64_t> mib;
    std::istringstream list(options.count("mib") ? options["mib"] : "1,8,64");
    for (std::string item; std::getline(list, item, ',');)
        mib.push_back(std::strtoull(item.c_str(), nullptr, 10));
    const int repeat = options.count("repeat") ? std::atoi(options["repeat"].c_str()) : 3;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path work = options.count("work") ? options["work"] : (tmp && *tmp ? tmp : "/var/tmp");

    std::printf("Linux raw disk writes on a loop device (64 KiB writes, median of %d):\n", repeat);
    if (::geteuid() != 0) {
        std::printf("  skipped: a loop device needs root\n");
        return 0;
    }
    const std::uint64_t largest = *std::max_element(mib.begin(), mib.end()) << 20;
    const fs::path file = work / ("linux-flush-bench-" + std::to_string(::getpid()) + ".img");
    {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Allocated ahead, as a stick's blocks are: the flushes then time the
        // writes, not the file system's allocation.
        const bool made = fd >= 0 && ::posix_fallocate(fd, 0, off_t(largest)) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!made) {
            std::printf("  skipped: cannot make %s\n", file.c_str());
            fs::remove(file);
            return 0;
        }
    }
    int result = 0;
    {
        Loop loop(file);
        if (loop.Node().empty()) {
            std::printf("  skipped: %s\n", loop.Why().c_str());
        } else {
            std::printf("  %s over %s\n", loop.Node().c_str(), file.c_str());
            std::printf("  %8s %7s %22s %20s %12s %10s\n", "MiB", "writes", "flush each write ms", "one flush ms",
                        "no flush ms", "ratio");
            std::vector<std::uint8_t> block(kWrite);
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = std::uint8_t(i * 7 + 3);
            for (std::uint64_t m : mib) {
                std::vector<double> each, once, none;
                for (int r = 0; r < repeat; ++r) {
                    each.push_back(ThroughBackend(loop.Node(), m << 20, block));
                    once.push_back(PlainWrites(loop.Node(), m << 20, block, true));
                    none.push_back(PlainWrites(loop.Node(), m << 20, block, false));
                }
                if (*std::min_element(each.begin(), each.end()) < 0 || *std::min_element(once.begin(), once.end()) < 0) {
                    std::printf("  %8llu FAILED (a write or flush failed)\n", static_cast<unsigned long long>(m));
                    result = 1;
                    continue;
                }
                std::printf("  %8llu %7llu %22.1f %20.1f %12.1f %10.2f\n", static_cast<unsigned long long>(m),
                            static_cast<unsigned long long>((m << 20) / kWrite), Median(each), Median(once),
                            Median(none), Median(each) / Median(once));
            }
            std::printf("  ratio: flush after each write / one flush at the end\n");
        }
    }
    fs::remove(file);
    return result;
}
