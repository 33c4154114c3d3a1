/*
 * Finds the players and narrows the drives the device layer can see. The narrowing wraps the
 * installed platform in one whose drive view filters letters, so code that asks the platform for
 * drives needs no change. FindPlayers probes with every drive the hide list allows, then
 * ReadSerial shows one player at a time and lifts that limit again. The view is shared by the
 * whole process, so a limit left set affects whatever runs next.
 */
#include "updater/device/tool/kvdevice_select.h"

#include "updater/device/kv_scsi.h"
#include "updater/device/kv_update_road.h"
#include "updater/device/kv_usb_msc_dev.h"
#include "platform/platform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

namespace hvx::kvdevice {

using namespace hvx::updater;

namespace {

// A player that opens with this result is still listed, marked as limited.
constexpr int kLimited = -68;

class OneDriveView : public platform::DriveView {
public:
    explicit OneDriveView(platform::DriveView& inner) : inner_(inner) {}
    void Show(char letter) { letter_ = letter; }
    void Hide(const std::vector<char>& letters) { hidden_ = letters; }

    platform::DriveType drive_type(char letter) override {
        return Hidden(letter) ? platform::DriveType::NoRootDir : inner_.drive_type(letter);
    }
    std::optional<std::filesystem::path> root_folder(char letter) override {
        return Hidden(letter) ? std::nullopt : inner_.root_folder(letter);
    }
    std::unique_ptr<platform::Volume> open_volume(char letter) override {
        return Hidden(letter) ? nullptr : inner_.open_volume(letter);
    }
    std::vector<char> letters() override {
        std::vector<char> all = inner_.letters();
        std::erase_if(all, [this](char l) { return Hidden(l); });
        return all;
    }

private:
    // Both filters apply: with letter E shown and F hidden, only E passes; with letter 0 and F
    // hidden, all but F pass.
    bool Hidden(char letter) const {
        return (letter_ && letter != letter_) || std::find(hidden_.begin(), hidden_.end(), letter) != hidden_.end();
    }
    platform::DriveView& inner_;
    char letter_ = 0;
    std::vector<char> hidden_;
};

class OneDrivePlatform : public platform::Platform {
public:
    explicit OneDrivePlatform(std::unique_ptr<platform::Platform> inner)
        : inner_(std::move(inner)), drives_(inner_->drives()) {}
    std::string name() const override { return inner_->name(); }
    platform::PreferenceStore& preferences() override { return inner_->preferences(); }
    platform::DriveView& drives() override { return drives_; }
    platform::DeviceNotifier& device_notifier() override { return inner_->device_notifier(); }
    std::chrono::system_clock::time_point now() override { return inner_->now(); }
    std::int32_t time_zone_bias_minutes() override { return inner_->time_zone_bias_minutes(); }
    OneDriveView& view() { return drives_; }

private:
    // Declared before drives_, which refers to what inner_->drives() returns: members are made in
    // this order and destroyed in reverse.
    std::unique_ptr<platform::Platform> inner_;
    OneDriveView drives_;
};

// Not owned: the installed platform holds the object, so this pointer is good only while that
// platform stays installed.
OneDrivePlatform* g_view = nullptr;

std::string Hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", value & 0xFF);
    return text;
}

OneDrivePlatform& View() {
    if (!g_view) {
        // Installing null hands back the platform in place, which becomes the inner one; when
        // there was none, the environment supplies it. The wrapper goes in on the first call and
        // later calls reuse it.
        std::unique_ptr<platform::Platform> inner = platform::install(nullptr);
        if (!inner)
            inner = platform::make_platform_from_environment();
        auto view = std::make_unique<OneDrivePlatform>(std::move(inner));
        g_view = view.get();
        platform::install(std::move(view));
    }
    return *g_view;
}

}  // namespace

void ShowOnlyDrive(char letter) { View().view().Show(letter); }

void HideDrives(const std::vector<char>& letters) { View().view().Hide(letters); }

std::string PlayerIdentity(const Player& player) {
    std::vector<std::uint8_t> bytes;
    const std::string hex = CompactSerial(player.serial);
    // Two digits make a byte, so "01 a2" gives 0x01 and 0xa2. A single digit left at the end is
    // dropped, and CompactSerial has already removed what stoul could not read.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return KvUpdateRoad::LockIdentity(bytes, player.letter);
}

std::string CompactSerial(const std::string& text) {
    std::string out;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void ReadSerial(CKvUpdater* updater, Player& p) {
    // From the chip of the player alone on the view.
    ShowOnlyDrive(p.letter);
    KvMscOptions options;
    options.acceptUninitializedMedia = true;
    CKvUsbMscDev dev(updater, options);
    // Open is given a mode, not a letter, so the drive it opened is compared below before its
    // serial is stored. If a test fails, the serial stays empty.
    const int opened = dev.Open(p.mode);
    CKvByteArray serial;
    p.serial.clear();
    if ((opened == 0 || opened == -43 || opened == -11) && dev.GetDriveLetter() == p.letter &&
        dev.GetChipSerialNumber(serial) == 0)
        for (std::size_t i = 0; i < serial.GetSize(); ++i)
            p.serial += (i ? " " : "") + Hex2(serial.GetData()[i]);
    // Lifts the one-letter limit; the list given to HideDrives stays in force.
    ShowOnlyDrive(0);
}

std::vector<Player> FindPlayers(CKvUpdater* updater, const std::vector<int>& modes, bool serials) {
    ShowOnlyDrive(0);
    std::vector<Player> players;
    {
        // This block ends the probe's life before ReadSerial opens a device of its own.
        KvMscOptions options;
        options.acceptUninitializedMedia = true;  // erased players are players too
        CKvUsbMscDev probe(updater, options);
        CKvScsi* t = probe.Transport();
        if (!t)
            return players;
        for (int mode : modes)
            for (int index = 0; index < 26; ++index) {
                // The first index that opens neither fully nor limited ends this mode's search.
                const int r = t->OpenByDriveLetter(index, mode);
                if (r != 0 && r != kLimited)
                    break;
                const char letter = t->GetDriveLetter();
                // A player already found in an earlier mode keeps that mode.
                if (std::any_of(players.begin(), players.end(), [&](const Player& p) { return p.letter == letter; }))
                    continue;
                Player p;
                p.letter = letter;
                p.mode = mode;
                p.limited = r == kLimited;
                p.protocol = std::to_string(t->GetProtocolMajor()) + "." + std::to_string(t->GetProtocolMinor());
                players.push_back(p);
            }
    }
    if (serials)
        for (Player& p : players)
            ReadSerial(updater, p);
    ShowOnlyDrive(0);
    return players;
}

}  // namespace hvx::kvdevice
