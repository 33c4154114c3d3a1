// The recorder around the platform's drive view and device notifications:
// the drives present, the volumes opened, every pass-through command on
// them, and each arrival and removal.

#include "platform/recording/recording_scsi.h"
#include "platform/recording/recording_session.h"

namespace hvx::platform {

namespace {

using recording::Line;
using recording::Log;

// Unknown shares the last return with any value outside the listed cases, so the recording always
// gets a name.
const char* drive_type_name(DriveType type) {
    switch (type) {
    case DriveType::NoRootDir: return "none";
    case DriveType::Removable: return "removable";
    case DriveType::Fixed: return "fixed";
    case DriveType::Remote: return "remote";
    case DriveType::CdRom: return "cdrom";
    case DriveType::RamDisk: return "ramdisk";
    case DriveType::Unknown: break;
    }
    return "unknown";
}

// An opened volume whose pass-through commands are recorded one by one, and whose geometry is
// recorded when it changes. The write refusal is not recorded here, since the "open" line carries
// it.
class RecordingVolume : public Volume {
public:
    RecordingVolume(std::unique_ptr<Volume> inner, std::shared_ptr<Log> log, std::string device)
        : inner_(std::move(inner)), log_(std::move(log)), device_(std::move(device)) {}

    ScsiResult pass_through(ScsiCommand& command) override {
        // The shared helper times the call, builds the line and writes it; the lambda only leads
        // it to the wrapped volume.
        return recording::recorded_pass_through(*log_, device_, command,
                                                [&](ScsiCommand& c) { return inner_->pass_through(c); });
    }
    std::optional<DiskGeometry> geometry() override {
        auto g = inner_->geometry();
        Line line("volume_geometry");
        line.text("device", device_).flag("present", g.has_value());
        if (g)
            line.number("cylinders", g->cylinders)
                .number("media_type", g->media_type)
                .number("tracks_per_cylinder", g->tracks_per_cylinder)
                .number("sectors_per_track", g->sectors_per_track)
                .number("bytes_per_sector", g->bytes_per_sector);
        // The device name in the key keeps the answers of different volumes apart. An absent
        // geometry is an answer too, so a medium going in or out shows as a change of "present".
        log_->write_if_changed("volume_geometry " + device_, line);
        return g;
    }
    int write_refusal() const override { return inner_->write_refusal(); }

private:
    std::unique_ptr<Volume> inner_;
    std::shared_ptr<Log> log_;
    std::string device_;
};

// Records what the program learns about drive letters. These questions may be asked often, so each
// letter has its own key and only a changed answer is written; the real view is borrowed, not
// owned.
class RecordingDriveView : public DriveView {
public:
    RecordingDriveView(DriveView& inner, std::shared_ptr<Log> log) : inner_(inner), log_(std::move(log)) {}

    DriveType drive_type(char letter) override {
        DriveType type = inner_.drive_type(letter);
        log_->write_if_changed(std::string("drive_type ") + letter,
                               Line("drive_type").text("letter", std::string(1, letter)).text("type", drive_type_name(type)));
        return type;
    }
    std::optional<std::filesystem::path> root_folder(char letter) override { return inner_.root_folder(letter); }
    std::unique_ptr<Volume> open_volume(char letter) override {
        auto volume = inner_.open_volume(letter);
        std::string device = std::string("volume ") + letter;
        Line line("open");
        line.text("device", device).flag("opened", volume != nullptr);
        // The volume is tested first because the refusal can only be asked of one that opened.
        // Zero means no refusal and leaves the field out.
        if (volume && volume->write_refusal())
            line.number("write_refusal", volume->write_refusal());
        // Opening the same letter again with the same outcome adds no line, but the caller still
        // gets a fresh wrapper whose commands are recorded.
        log_->write_if_changed("open " + device, line);
        if (!volume)
            return nullptr;
        return std::make_unique<RecordingVolume>(std::move(volume), log_, device);
    }
    std::vector<char> letters() override {
        auto letters = inner_.letters();
        // The letters are joined into one string in the order received, so C and D become "CD"; a
        // different order would count as a change.
        log_->write_if_changed("letters", Line("letters").text("letters", std::string(letters.begin(), letters.end())));
        return letters;
    }

private:
    DriveView& inner_;
    std::shared_ptr<Log> log_;
};

class RecordingNotifier : public DeviceNotifier {
public:
    RecordingNotifier(DeviceNotifier& inner, std::shared_ptr<Log> log) : inner_(inner), log_(std::move(log)) {}
    void start(Callback callback) override {
        // The lambda holds its own share of the log and its own callback rather than a pointer to
        // this object, so it stays valid for as long as the real notifier keeps it.
        inner_.start([log = log_, callback = std::move(callback)](DeviceChange change) {
            // Written before the callback runs, so the arrival stands ahead of any lines the
            // program causes while handling it.
            log->write(Line(change == DeviceChange::Arrival ? "arrival" : "removal"));
            callback(change);
        });
    }
    void stop() override { inner_.stop(); }

private:
    DeviceNotifier& inner_;
    std::shared_ptr<Log> log_;
};

// Gives out the recording drive view and notifier in place of the real ones. Preferences, the
// clock and the time zone go straight through without a line.
class RecordingPlatform : public Platform {
public:
    // The log is passed by copy to both members and not moved, because the body still needs it for
    // the "platform" line.
    RecordingPlatform(std::unique_ptr<Platform> inner, std::shared_ptr<Log> log)
        : inner_(std::move(inner)), drives_(inner_->drives(), log), notifier_(inner_->device_notifier(), log) {
        log->write(Line("platform").text("name", inner_->name()));
    }
    std::string name() const override { return inner_->name(); }
    PreferenceStore& preferences() override { return inner_->preferences(); }
    DriveView& drives() override { return drives_; }
    DeviceNotifier& device_notifier() override { return notifier_; }
    std::chrono::system_clock::time_point now() override { return inner_->now(); }
    std::int32_t time_zone_bias_minutes() override { return inner_->time_zone_bias_minutes(); }

private:
    // Must stay declared before the two members below: they are built from references into it, and
    // since members are destroyed in reverse order, it also outlives them.
    std::unique_ptr<Platform> inner_;
    RecordingDriveView drives_;
    RecordingNotifier notifier_;
};

}  // namespace

std::unique_ptr<Platform> record_platform(std::unique_ptr<Platform> inner, std::shared_ptr<recording::Log> log) {
    return std::make_unique<RecordingPlatform>(std::move(inner), std::move(log));
}

}  // namespace hvx::platform
