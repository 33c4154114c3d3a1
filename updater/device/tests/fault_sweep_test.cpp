// Interruptions of a whole update at every command: a player whose settings
// drive, Janus drive and HDS files hold known content is updated (erase and
// format) with the Nth command failing with a medium error, or with the
// player leaving the bus at the Nth command, for every N the update sends.
// After each interrupted run the road has not reported success and the
// content is on the player or kept on the PC; a second run then completes
// and leaves the player holding exactly the original content.
//
// The test run samples the commands (every kind of command, and every 20th);
// HVX_SWEEP_ALL=1 tries every command, HVX_SWEEP_STRIDE=K every Kth and
// HVX_SWEEP_AT=N only the Nth (SEARCH_TRACE=1 shows its roads). The
// interruption points tried are printed.

#include "updater/device/kv_fat_volume.h"
#include "updater/device/kv_update_road.h"
#include "updater/device/kv_usb_msc_dev_files.h"
#include "updater/device/tests/search_rig.h"

#include "simulator/partition_table.h"
#include "simulator/player_faults.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>

using namespace hvx;
using namespace hvx::updater;
using namespace hvx::updater::testing;
using sim::PlayerMode;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// A serial number of its own, so that no other test's player shares its lock.
const std::vector<std::uint8_t> kSerial = {0x5E, 0xE9, 0xFA, 0x17, 0x01};

// The player's media file, read and written at byte offsets.
class Media {
public:
    explicit Media(const fs::path& file) : file_(file, std::ios::in | std::ios::out | std::ios::binary) {}
    bool Read(std::uint64_t at, std::uint8_t* bytes, std::size_t size) {
        file_.seekg(static_cast<std::streamoff>(at));
        file_.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size));
        return static_cast<std::size_t>(file_.gcount()) == size;
    }
    bool Write(std::uint64_t at, const std::uint8_t* bytes, std::size_t size) {
        file_.seekp(static_cast<std::streamoff>(at));
        file_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        file_.flush();
        return static_cast<bool>(file_);
    }

private:
    std::fstream file_;
};

const sim::PlayerDrive* DriveWithTag(const sim::PlayerState& s, std::uint8_t tag) {
    for (const sim::PlayerDrive& d : s.drives)
        if (d.tag == tag)
            return &d;
    return nullptr;
}

std::vector<std::uint8_t> DriveBytes(SearchRig& r, std::uint8_t tag) {
    const sim::PlayerState s = *r.bus.player_state("p");
    const sim::PlayerDrive* d = DriveWithTag(s, tag);
    if (!d)
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(d->bytes));
    Media(r.bus.media_image("p")).Read(d->offset, bytes.data(), bytes.size());
    return bytes;
}

void WriteDriveBytes(SearchRig& r, std::uint8_t tag, const std::vector<std::uint8_t>& bytes) {
    const sim::PlayerState s = *r.bus.player_state("p");
    const sim::PlayerDrive* d = DriveWithTag(s, tag);
    ASSERT_TRUE(d && d->bytes >= bytes.size());
    ASSERT_TRUE(Media(r.bus.media_image("p")).Write(d->offset, bytes.data(), bytes.size()));
}

// The data volume of the player read (and written) through its sectors in
// the media file, as the player's own file system; empty when there is none.
std::unique_ptr<KvFatVolume> DataVolume(SearchRig& r, std::shared_ptr<Media>& media) {
    const sim::PlayerState s = *r.bus.player_state("p");
    const sim::PlayerDrive* d = DriveWithTag(s, 0x0A);
    if (!d)
        return nullptr;
    const std::uint32_t ss = s.sector_bytes;
    std::uint64_t first = 0, sectors = d->bytes / ss;
    std::vector<std::uint8_t> sector0(std::max<std::uint32_t>(ss, 512));
    media = std::make_shared<Media>(r.bus.media_image("p"));
    media->Read(d->offset, sector0.data(), sector0.size());
    if (auto part = sim::first_partition(sector0, sectors)) {
        first = part->first_sector;
        sectors = part->sectors;
    }
    const std::uint64_t base = d->offset + first * ss;
    auto io = [media, base, ss](bool write) {
        return [media, base, ss, write](std::uint64_t lba, std::uint32_t count, std::uint8_t* bytes) {
            const std::size_t size = std::size_t{count} * ss;
            const bool ok = write ? media->Write(base + lba * ss, bytes, size) : media->Read(base + lba * ss, bytes, size);
            return ok ? 0 : -1;
        };
    };
    auto fat = std::make_unique<KvFatVolume>(io(false), io(true));
    if (fat->Open(ss, sectors) != 0)
        return nullptr;
    return fat;
}

// The HDS files in the root of the player's data volume, by upper-case name.
Files HdsOnPlayer(SearchRig& r) {
    Files out;
    std::shared_ptr<Media> media;
    std::unique_ptr<KvFatVolume> fat = DataVolume(r, media);
    std::vector<KvFatVolume::Entry> entries;
    if (!fat || fat->List(KvFatVolume::kRoot, entries) != 0)
        return out;
    for (const KvFatVolume::Entry& e : entries) {
        std::vector<std::uint8_t> bytes;
        if (!e.folder && KvIsHdsFile(e.name) && fat->ReadFile(e, bytes) == 0) {
            std::string name = e.name;
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            out[name] = bytes;
        }
    }
    return out;
}

// Kept files of one name (or the HDS files) on the PC.
std::optional<std::vector<std::uint8_t>> KeptFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

// The player before the update: its state file and the non-zero blocks of
// its media, taken once and laid down again for every run.
struct Golden {
    std::string state;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> blocks;
    std::vector<std::uint8_t> settings, janus;
    Files hds;
};

class FaultSweep : public ::testing::Test {
protected:
    static constexpr std::size_t kBlock = 64 * 1024;

    static void MakePlayer(SearchRig& r) {
        sim::PlayerState state;
        // A firmware that reports its serial number: the kept images of an
        // interrupted update are this player's beyond doubt.
        state.protocol_major = 5;
        state.serial = kSerial;
        r.Make(PlayerMode::Updater, {}, SearchOptions(), state);
        // An update cut off after its erase finds the player again with its
        // media erased.
        r.TransportTakesErasedMedia();
    }

    // One road with erase and format, as a run without a window makes it.
    static int Update(SearchRig& r, std::vector<KvKeptFile>* kept = nullptr, std::uint16_t* flags = nullptr) {
        KvOptionsFace face;
        face.formatData = true;
        face.fullErase = true;
        KvUpdateRoad road(r.U(), face, {}, r.dir.path() / "state");
        const int result = road.DoUpdate();
        if (kept)
            *kept = road.Kept();
        if (flags)
            *flags = road.Flags();
        return result;
    }

    // A player whose data volume has a file system, two HDS files (one with
    // a long name) beside a recording, and patterned hidden drives.
    static void SetUpTestSuite() {
        golden_ = new Golden;
        SearchRig r;
        MakePlayer(r);
        ASSERT_EQ(Update(r), 0) << "the first format of the data volume";
        {
            std::shared_ptr<Media> media;
            std::unique_ptr<KvFatVolume> fat = DataVolume(r, media);
            ASSERT_TRUE(fat);
            golden_->hds = {{"PLAYER.HDS", Pattern(3000, 1)}, {"LICENCE-STORE.HDS", Pattern(70000, 2)}};
            const std::map<std::string, std::string> names = {{"PLAYER.HDS", "player.hds"},
                                                              {"LICENCE-STORE.HDS", "Licence-Store.hds"}};
            for (const auto& [upper, bytes] : golden_->hds)
                ASSERT_EQ(fat->WriteFile(KvFatVolume::kRoot, names.at(upper), bytes, 1700000000), 0);
            ASSERT_EQ(fat->WriteFile(KvFatVolume::kRoot, "CLIP0001.AVI", Pattern(5000, 3), 1700000000), 0);
        }
        golden_->settings = Pattern(DriveBytes(r, 0x0C).size(), 4);
        golden_->janus = Pattern(DriveBytes(r, 0x0B).size(), 5);
        WriteDriveBytes(r, 0x0C, golden_->settings);
        WriteDriveBytes(r, 0x0B, golden_->janus);
        ASSERT_EQ(HdsOnPlayer(r), golden_->hds);

        std::ifstream state(r.bus.device_folder("p") / sim::kPlayerStateFile, std::ios::binary);
        golden_->state.assign(std::istreambuf_iterator<char>(state), std::istreambuf_iterator<char>());
        std::ifstream media(r.bus.media_image("p"), std::ios::binary);
        std::vector<char> block(kBlock);
        for (std::uint64_t at = 0; media.read(block.data(), kBlock) || media.gcount() > 0; at += kBlock) {
            const std::size_t got = static_cast<std::size_t>(media.gcount());
            if (std::any_of(block.begin(), block.begin() + static_cast<long>(got), [](char c) { return c != 0; }))
                golden_->blocks.emplace_back(at, std::vector<std::uint8_t>(block.begin(), block.begin() + static_cast<long>(got)));
        }
    }
    static void TearDownTestSuite() {
        delete golden_;
        golden_ = nullptr;
    }

    // A fresh rig whose player holds the golden content.
    static void Lay(SearchRig& r) {
        MakePlayer(r);
        std::ofstream(r.bus.device_folder("p") / sim::kPlayerStateFile, std::ios::binary | std::ios::trunc)
            << golden_->state;
        Media media(r.bus.media_image("p"));
        for (const auto& [at, bytes] : golden_->blocks)
            ASSERT_TRUE(media.Write(at, bytes.data(), bytes.size()));
    }

    // The settings drive, the Janus drive and each HDS file are on the
    // player or, whole, among the player's kept files.
    static std::string Lost(SearchRig& r) {
        // The player's folder among the kept images (the only one).
        fs::path kept;
        std::error_code ec;
        for (fs::directory_iterator f(r.dir.path() / "state", ec); !ec && f != fs::directory_iterator(); f.increment(ec))
            kept = f->path();
        std::string lost;
        auto onPc = [&](const fs::path& file, const std::vector<std::uint8_t>& want) {
            auto bytes = KeptFile(file);
            return bytes && bytes->size() >= want.size() && std::equal(want.begin(), want.end(), bytes->begin());
        };
        if (DriveBytes(r, 0x0C) != golden_->settings && !onPc(kept / kSettingsImage, golden_->settings))
            lost += " settings";
        if (DriveBytes(r, 0x0B) != golden_->janus && !onPc(kept / kJanusImage, golden_->janus))
            lost += " janus";
        const Files onPlayer = HdsOnPlayer(r);
        for (const auto& [name, bytes] : golden_->hds) {
            auto it = onPlayer.find(name);
            if (it != onPlayer.end() && it->second == bytes)
                continue;
            bool found = false;
            for (fs::directory_iterator f(kept / kHdsFolderName, ec); !ec && f != fs::directory_iterator(); f.increment(ec))
                found = found || (KvSameNameIgnoringCase(f->path().filename().string(), name) && onPc(f->path(), bytes));
            if (!found)
                lost += " " + name;
        }
        return lost;
    }

    // The commands a whole update sends, as the player lists them.
    static std::vector<std::string> Commands() {
        SearchRig r;
        Lay(r);
        sim::DeviceDescription d = r.bus.find("p")->description;
        d.extra[sim::kCommandLogKey] = "1";
        std::ofstream(r.bus.plugged_file("p"), std::ios::trunc) << d.to_text();
        EXPECT_EQ(Update(r), 0);
        std::vector<std::string> commands;
        std::ifstream log(r.bus.device_folder("p") / sim::kCommandLogFile);
        for (std::string line; std::getline(log, line);)
            commands.push_back(line);
        return commands;
    }

    // Where to interrupt (1-based command numbers). With HVX_SWEEP_ALL set,
    // every command. The test run samples, the same points every time: every
    // kind of command at least once (a medium error at its first occurrence,
    // an unplug at its last) and every 20th command (the unplugs ten later).
    static std::vector<long long> Points(const std::vector<std::string>& commands, bool unplug) {
        const std::size_t total = commands.size();
        std::vector<bool> take(total, false);
        const char* at = std::getenv("HVX_SWEEP_AT");
        const char* stride = std::getenv("HVX_SWEEP_STRIDE");
        for (std::size_t i = 0; i < total; ++i) {
            const long long n = static_cast<long long>(i) + 1;
            if (at)
                take[i] = n == std::atoll(at);
            else if (std::getenv("HVX_SWEEP_ALL"))
                take[i] = true;
            else if (stride)
                take[i] = (n - 1) % std::max(1LL, std::atoll(stride)) == 0;
            else
                take[i] = (n + (unplug ? 10 : 0)) % 20 == 0;
        }
        if (!at && !stride && !std::getenv("HVX_SWEEP_ALL")) {
            std::map<std::string, std::size_t> chosen;  // kind -> its first (last) occurrence
            for (std::size_t i = 0; i < total; ++i)
                if (unplug || !chosen.count(commands[i]))
                    chosen[commands[i]] = i;
            for (const auto& [kind, i] : chosen)
                take[i] = true;
        }
        std::vector<long long> points;
        for (std::size_t i = 0; i < total; ++i)
            if (take[i])
                points.push_back(static_cast<long long>(i) + 1);
        return points;
    }

    void Sweep(const char* key) {
        const std::vector<std::string> commands = Commands();
        ASSERT_FALSE(commands.empty());
        const std::vector<long long> points = Points(commands, std::string(key) == sim::kUnplugAtKey);
        const auto started = std::chrono::steady_clock::now();
        std::map<std::string, int> tried, absorbed;  // interruption points by command
        std::size_t triedPoints = 0;
        for (long long n : points) {
            const std::string command = commands[static_cast<std::size_t>(n - 1)];
            SCOPED_TRACE(std::string(key) + "=" + std::to_string(n) + " (" + command + ")");
            SearchRig r;
            Lay(r);
            ASSERT_EQ(sim::set_count(r.bus.root(), "p", key, n), "");
            std::vector<KvKeptFile> kept;
            std::uint16_t flags = 0;
            const int first = Update(r, &kept, &flags);
            ++tried[command];
            ++triedPoints;
            const auto description = r.bus.find("p")->description;
            EXPECT_EQ(description.extra.count(key), 0u) << "the fault never fired";
            EXPECT_EQ(description.extra.count(sim::kFaultFiredKey) ? description.extra.at(sim::kFaultFiredKey) : "",
                      std::string(key) + " " + command);
            if (first == 0 && flags != 0 && kept.empty()) {
                // Reported as done: only where the road took the failure in
                // its stride (a command sent again, an initialisation the
                // player may refuse), and then the player holds everything.
                ++absorbed[command];
                EXPECT_EQ(DriveBytes(r, 0x0C), golden_->settings) << "an interrupted update reported success";
                EXPECT_EQ(DriveBytes(r, 0x0B), golden_->janus) << "an interrupted update reported success";
                EXPECT_EQ(HdsOnPlayer(r), golden_->hds) << "an interrupted update reported success";
            }
            // Back on the bus for the second run.
            if (!r.bus.find("p")->plugged) {
                ASSERT_EQ(r.bus.plug("p"), "");
            }
            EXPECT_EQ(Lost(r), "") << ::testing::PrintToString(r.log.lines);
            r.log.lines.clear();
            const int second = Update(r, &kept);
            EXPECT_EQ(second, 0) << ::testing::PrintToString(r.log.lines);
            EXPECT_TRUE(kept.empty()) << kept.size() << " files stayed on the PC, the first " << kept.front().path
                                      << ": " << kept.front().why;
            EXPECT_EQ(DriveBytes(r, 0x0C), golden_->settings);
            EXPECT_EQ(DriveBytes(r, 0x0B), golden_->janus);
            EXPECT_EQ(HdsOnPlayer(r), golden_->hds);
            if (HasFailure())
                break;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        auto listed = [](const std::map<std::string, int>& m) {
            std::string text;
            for (const auto& [command, count] : m)
                text += " [" + command + "] " + std::to_string(count);
            return text.empty() ? std::string(" none") : text;
        };
        std::set<std::string> classes(commands.begin(), commands.end());
        std::printf("%s: %zu commands (%zu kinds) in a whole update; %zu interruption points tried in %.1f s, "
                    "by command:%s; absorbed (update done, content whole):%s\n",
                    key, commands.size(), classes.size(), triedPoints, seconds, listed(tried).c_str(),
                    listed(absorbed).c_str());
        if (!std::getenv("HVX_SWEEP_AT")) {
            EXPECT_EQ(tried.size(), classes.size()) << "every kind of command is interrupted somewhere";
        }
    }

    static Golden* golden_;
};

Golden* FaultSweep::golden_ = nullptr;

TEST_F(FaultSweep, MediumErrorAtEveryCommand) { Sweep(sim::kFailAtKey); }
TEST_F(FaultSweep, UnpluggedAtEveryCommand) { Sweep(sim::kUnplugAtKey); }

}  // namespace
