#pragma once
// A virtual device that answers from a recording ("kind=replay"): each
// request a host makes is held against the next recorded request of its
// kind (a SCSI command, a raw read or write, a lock...) and answered as the
// recorded device answered. The first difference ends the replay: it is
// kept in the device's folder and the device leaves the bus. Where the
// replay stands is kept in the folder too, so that one program after
// another walks the same recording, as they would a device.

#include "simulator/device_description.h"
#include "simulator/replay/recording_reader.h"
#include "simulator/sim_device.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace hvx::sim::replay {

inline constexpr const char* kRecordingFile = "recording.jsonl";
inline constexpr const char* kProgressFile = "replay.state";
inline constexpr const char* kSentFolder = "sent";  // bytes sent under a digest, by digest
// Description key: an image of the recorded device's whole medium, for reads
// the recording keeps only as digests (each answer checked against its digest).
inline constexpr const char* kImageKey = "replay_image";

// The kinds of line a replay answers, each in its own order; the others
// (enumerations a program polls, opens) describe the device instead.
bool is_replayed_kind(const std::string& op);

// How far a replay has come: the recorded requests answered, per kind, and
// the first difference when there was one.
struct ReplayProgress {
    std::map<std::string, std::size_t> answered;
    std::string difference;
};
ReplayProgress load_progress(const std::filesystem::path& device_folder);
std::string save_progress(const std::filesystem::path& device_folder, const ReplayProgress& progress);

// A raw disk request as a host makes it: its kind ("read", "write", "lock",
// "unlock", "dismount", "geometry", "layout", "set_layout"), the view it
// goes through ("raw-volume E", "disk-of E", "physical 0"), the numbers that
// must match (offset, length, signature) and the partitions of a new layout.
struct RawRequest {
    std::string op;
    std::string device;
    std::map<std::string, long long> numbers;
    std::vector<std::uint8_t> data;       // a write's bytes
    std::vector<std::string> partitions;  // set_layout
};
struct RawAnswer {
    bool lost = false;  // the replay has ended: the device is gone
    long long result = 0;
    std::vector<std::uint8_t> data;       // a read's bytes
    const Record* line = nullptr;         // the recorded line, for geometry and layout fields
};

class ReplayDevice : public SimDevice {
public:
    ReplayDevice(DeviceDescription description, std::filesystem::path device_folder);
    ScsiReply execute(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out,
                      std::size_t data_in_length) override;
    RawAnswer raw(const RawRequest& request);
    std::optional<MediumSize> medium() const override;
    std::optional<std::filesystem::path> mounted_folder() const override;
    bool present() const override;

private:
    // The next recorded line of `op`, or the difference that there is none.
    const Record* next(const std::string& op, ReplayProgress& progress, const std::string& what) const;
    // Bytes for an answer kept as `digest`: sent earlier in the replay, or
    // the image's bytes at `offset` when their digest is the recorded one.
    std::optional<std::vector<std::uint8_t>> known_bytes(const std::string& digest,
                                                         std::optional<std::uint64_t> offset, std::size_t length) const;
    std::uint32_t sector_bytes() const;

    std::shared_ptr<const Recording> recording_;  // nothing when it cannot be read
    std::string unreadable_;
    std::map<std::string, std::vector<const Record*>> lines_;  // the replayed lines of each kind, in order
    std::filesystem::path folder_;
    std::filesystem::path image_;  // empty: none
};

}  // namespace hvx::sim::replay
