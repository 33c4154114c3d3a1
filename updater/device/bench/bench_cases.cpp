/*
 * Each timed case builds a virtual player in a scratch folder, runs the updater's own drive code
 * on it and returns the time and transport counts. The WorkFolder comes first because it changes
 * the current directory, and the firmware files are written under relative names. Then come the
 * player, its opened and locked volume, and the work. The disk counters are reset just before the
 * clock starts, so setup stays out of both figures.
 */
#include "updater/device/bench/bench_cases.h"

#include "updater/device/bench/bench_player.h"
#include "updater/device/kv_data_drive.h"
#include "updater/device/kv_formatter.h"
#include "updater/device/kv_system_drive.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace hvx::updater::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Must agree with the 0x0A in the ",Data,0,0x0A,0" table rows below.
constexpr std::uint8_t kDataTag = 0x0A;
// Image i takes entry i, so the length of this array is also the limit on the number of images.
constexpr std::uint8_t kFirmwareTags[] = {0x50, 0x60, 0x70};

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A result of 0 becomes -1, so a failure can't be read as success. Times and counts keep their
// zero defaults.
CaseFigures Failed(std::string what, int result = -1) {
    CaseFigures figures;
    figures.result = result ? result : -1;
    figures.failure = std::move(what);
    return figures;
}

}  // namespace

// A firmware file with a short binary header (versions 1.2.3 and 4.5.6) and
// content that differs from sector to sector, written in 1 MiB pieces.
bool WriteFirmwareFile(const std::string& name, std::size_t size, unsigned seed) {
    std::ofstream file(name, std::ios::binary);
    std::vector<char> piece(1 << 20);
    for (std::size_t at = 0; at < size; at += piece.size()) {
        const std::size_t n = std::min(piece.size(), size - at);
        // The offset in the whole file drives the pattern, so it runs on across pieces. With seed
        // 0, the first byte of sector 0 is 0 and that of sector 1 is (512 * 7 + 1) % 251 = 71.
        for (std::size_t i = 0; i < n; ++i)
            piece[i] = static_cast<char>(((at + i) * 7 + (at + i) / 512 + seed) % 251);
        // Only the first piece gets the header. Its last byte lands at 0x18 + 4 * 5 + 1 = 0x2D, so
        // a piece of 0x30 bytes holds it; a smaller file is left as plain pattern.
        if (at == 0 && n >= 0x30) {
            std::memcpy(piece.data() + 0x14, "RSRC", 4);
            const char versions[] = {1, 2, 3, 4, 5, 6};
            for (int v = 0; v < 6; ++v) {
                piece[0x18 + 4 * v] = 0;
                piece[0x18 + 4 * v + 1] = versions[v];
            }
        }
        file.write(piece.data(), static_cast<std::streamsize>(n));
    }
    // Closed before the date is set, since flushing the last bytes afterwards would make the file
    // new again. A failed open, write or close stays in the stream's state and is returned below.
    file.close();
    // Dated as a release's files are, not a moment ago: the updater
    // compares a file written just before it was read with the file again.
    std::error_code error;
    std::filesystem::last_write_time(name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1), error);
    return static_cast<bool>(file) && !error;
}

// Doesn't check `images` against the tag array: the caller must keep it to 3 or fewer. Rows and
// drives are appended in step, so both lists must be equally long on entry for row and drive
// positions to match.
std::string AddFirmwareImages(int images, std::size_t imageBytes, std::uint64_t systemBytes,
                              std::vector<BenchDrive>& drives, std::vector<std::string>& table) {
    for (int i = 0; i < images; ++i) {
        const std::string file = "fw" + std::to_string(i + 1) + ".sb";
        if (!WriteFirmwareFile(file, imageBytes, static_cast<unsigned>(i)))
            return "cannot write " + file;
        char tag[8];
        std::snprintf(tag, sizeof tag, "0x%02X", kFirmwareTags[i]);
        // The first image gives "fw1.sb,Firmware Img 1,1,0x50,0", with the same type and tag as
        // the drive pushed next.
        table.push_back(file + ",Firmware Img " + std::to_string(i + 1) + ",1," + tag + ",0");
        drives.push_back({1, kFirmwareTags[i], systemBytes});
    }
    return {};
}

CaseFigures RunFormatCase(const std::filesystem::path& parent, std::uint64_t driveBytes, std::uint8_t preference,
                          bool format) {
    // Declared before the player, so it is destroyed after it: the folder goes only when nothing
    // in the player uses it.
    WorkFolder work(parent);
    if (work.Path().empty())
        return Failed("no scratch folder under " + parent.string());
    BenchPlayer player(work.Path(), {{0, kDataTag, driveBytes}}, {",Data,0,0x0A,0"});
    if (!player.Error().empty())
        return Failed("player: " + player.Error());
    // Set after the player's constructor, which loads the configuration, and before the formatter
    // runs.
    player.Config().SetFileSystem(preference);
    if (int err = player.OpenAndLock())
        return Failed("the player's volume cannot be opened and locked", err);
    CKvDataDrive drive;
    KvAllocationEntry entry = player.Entry(0);
    if (int err = drive.Init(&player.Transport(), &player.Updater(), &entry, 2))
        return Failed("data drive", err);

    CaseFigures figures;
    // The memory floor: everything up to the initialised data drive has been done, but nothing is
    // timed or counted.
    if (!format)
        return figures;
    CKvFormatter formatter(&player.Updater(), &drive, &player.Transport(), 4, 1);
    // The product waits 100 ms before the boot sector; a fixed pause, not work.
    formatter.SetBootSectorPause(std::chrono::milliseconds(0));
    // Drops the transfers made by opening, locking and drive setup, so the counts cover the format
    // alone.
    player.Disks().Reset();
    const auto start = Clock::now();
    figures.result = formatter.Format(0, "HVXCAM", 6, 0);
    figures.wallMs = MillisecondsSince(start);
    figures.counts = player.Disks().Counts();
    // Time and counts are kept even when the format fails, unlike the earlier failures, which
    // return through Failed.
    if (figures.result)
        figures.failure = "format";
    return figures;
}

CaseFigures RunFirmwareCase(const std::filesystem::path& parent, std::size_t imageBytes, int images) {
    if (images < 1 || images > static_cast<int>(std::size(kFirmwareTags)))
        return Failed("1 to 3 images");
    WorkFolder work(parent);
    if (work.Path().empty())
        return Failed("no scratch folder under " + parent.string());
    // Each system drive has room for its image and 1 MiB more.
    const std::uint64_t systemBytes = (imageBytes + 511) / 512 * 512 + (1 << 20);
    // The data drive is placed first and so gets number 0; the images follow as 1, 2 and 3.
    std::vector<BenchDrive> drives = {{0, kDataTag, 16u << 20}};
    std::vector<std::string> table = {",Data,0,0x0A,0"};
    if (std::string failed = AddFirmwareImages(images, imageBytes, systemBytes, drives, table); !failed.empty())
        return Failed(failed);
    BenchPlayer player(work.Path(), drives, table);
    if (!player.Error().empty())
        return Failed("player: " + player.Error());
    if (int err = player.OpenAndLock())
        return Failed("the player's volume cannot be opened and locked", err);

    CaseFigures figures;
    player.Disks().Reset();
    const auto start = Clock::now();
    // The device keeps every system drive, with its image, for the update.
    std::vector<std::unique_ptr<CKvSystemDrive>> systemDrives;
    for (int i = 0; i < images; ++i) {
        auto drive = std::make_unique<CKvSystemDrive>();
        const auto number = static_cast<std::uint8_t>(i + 1);
        // Index and tag are set before Init, which loads the image. The number is i + 1 because
        // drive 0 is the data drive.
        drive->SetIndex(number);
        drive->SetTag(kFirmwareTags[i]);
        KvAllocationEntry entry = player.Entry(number);
        if (int err = drive->Init(&player.Transport(), &player.Updater(), &entry, 2))
            return Failed("loading image " + std::to_string(number), err);
        int chunks = 0;
        if (int err = drive->WriteContent(&chunks))
            return Failed("writing image " + std::to_string(number), err);
        if (int err = drive->VerifyImage())
            return Failed("verifying image " + std::to_string(number), err);
        systemDrives.push_back(std::move(drive));
    }
    // Loading, writing and verifying all images are inside this time. The drives are destroyed
    // only after it is taken.
    figures.wallMs = MillisecondsSince(start);
    figures.counts = player.Disks().Counts();
    return figures;
}

}  // namespace hvx::updater::bench
