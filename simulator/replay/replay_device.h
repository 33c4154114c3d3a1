#pragma once
// A virtual device that answers from a recording ("kind=replay"): each
// command a host sends is held against the next recorded command and
// answered as the recorded device answered. The first difference ends the
// replay: it is kept in the device's folder and the device leaves the bus.
// Where the replay stands is kept in the folder too, so that one program
// after another walks the same recording, as they would a device.

#include "simulator/device_description.h"
#include "simulator/replay/recording_reader.h"
#include "simulator/sim_device.h"

#include <filesystem>
#include <memory>
#include <string>

namespace hvx::sim::replay {

inline constexpr const char* kRecordingFile = "recording.jsonl";
inline constexpr const char* kProgressFile = "replay.state";
inline constexpr const char* kSentFolder = "sent";  // bytes sent under a digest, by digest

// How far a replay has come: the recorded commands answered, and the first
// difference when there was one.
struct ReplayProgress {
    std::size_t answered = 0;
    std::string difference;
};
ReplayProgress load_progress(const std::filesystem::path& device_folder);
std::string save_progress(const std::filesystem::path& device_folder, const ReplayProgress& progress);

class ReplayDevice : public SimDevice {
public:
    ReplayDevice(DeviceDescription description, std::filesystem::path device_folder);
    ScsiReply execute(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out,
                      std::size_t data_in_length) override;
    std::optional<MediumSize> medium() const override;
    std::optional<std::filesystem::path> mounted_folder() const override;
    bool present() const override;

private:
    std::shared_ptr<const Recording> recording_;  // nothing when it cannot be read
    std::string unreadable_;
    std::vector<const Record*> commands_;         // the "scsi" lines, in order
    std::filesystem::path folder_;
};

}  // namespace hvx::sim::replay
