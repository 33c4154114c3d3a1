#include "simulator/replay/replay_device.h"

#include "simulator/atomic_file.h"
#include "simulator/key_value_text.h"
#include "simulator/replay/replay_matching.h"
#include "simulator/sim_folder.h"

#include <algorithm>
#include <fstream>

namespace hvx::sim::replay {

namespace fs = std::filesystem;

namespace {

// A digest names its file without the scheme's colon.
fs::path sent_file(const fs::path& folder, const std::string& digest) {
    std::string name = digest;
    std::replace(name.begin(), name.end(), ':', '-');
    return folder / kSentFolder / (name + ".bin");
}

std::optional<std::vector<std::uint8_t>> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void keep_sent(const fs::path& folder, const std::vector<std::uint8_t>& bytes) {
    fs::path file = sent_file(folder, digest(bytes));
    std::error_code ec;
    if (fs::exists(file, ec))
        return;
    fs::create_directories(file.parent_path(), ec);
    write_atomically(file, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

ReplayProgress load_progress(const fs::path& device_folder) {
    ReplayProgress progress;
    auto text = read_text_file(device_folder / kProgressFile, nullptr);
    std::vector<KeyValueLine> lines;
    if (!text || parse_key_value_lines(*text, lines))
        return progress;
    for (const auto& l : lines) {
        if (l.key == "answered")
            progress.answered = std::size_t(std::strtoull(l.value.c_str(), nullptr, 10));
        else if (l.key == "difference")
            progress.difference = l.value;
    }
    return progress;
}

std::string save_progress(const fs::path& device_folder, const ReplayProgress& progress) {
    std::string text = "answered=" + std::to_string(progress.answered) + "\n";
    if (!progress.difference.empty())
        text += "difference=" + progress.difference + "\n";
    return write_atomically(device_folder / kProgressFile, text);
}

ReplayDevice::ReplayDevice(DeviceDescription, fs::path device_folder) : folder_(std::move(device_folder)) {
    auto recording = std::make_shared<Recording>();
    std::string error;
    auto text = read_text_file(folder_ / kRecordingFile, &error);
    if (!text) {
        unreadable_ = error;
    } else if (auto e = read_recording(*text, *recording)) {
        unreadable_ = located_error(folder_ / kRecordingFile, e->line, e->message);
    } else {
        recording_ = recording;
        for (const auto& r : recording_->records)
            if (r.op == "scsi")
                commands_.push_back(&r);
    }
}

ScsiReply ReplayDevice::execute(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out,
                                std::size_t data_in_length) {
    ScsiReply gone;
    gone.lost = true;
    ReplayProgress progress = load_progress(folder_);
    if (!progress.difference.empty())
        return gone;
    if (!recording_) {
        progress.difference = unreadable_;
    } else if (progress.answered >= commands_.size()) {
        progress.difference = "the program sent " + spaced_hex(cdb) + " after the recording's last command" +
                              (commands_.empty() ? std::string() : " (line " + std::to_string(commands_.back()->line) + ")");
    } else {
        const Record& recorded = *commands_[progress.answered];
        progress.difference = scsi_difference(recorded, cdb, data_out, data_in_length);
        if (progress.difference.empty()) {
            if (!data_out.empty() && recorded.text("out_digest"))
                keep_sent(folder_, data_out);
            ScsiAnswer answer = recorded_answer(recorded, [&](const std::string& d) { return read_bytes(sent_file(folder_, d)); });
            progress.difference = answer.difference;
            if (progress.difference.empty()) {
                ++progress.answered;
                save_progress(folder_, progress);
                answer.reply.data.resize(std::min(answer.reply.data.size(), data_in_length));
                return answer.reply;
            }
        }
    }
    save_progress(folder_, progress);
    return gone;
}

std::optional<MediumSize> ReplayDevice::medium() const {
    if (recording_)
        for (const auto& r : recording_->records)
            if (r.op == "volume_geometry") {
                if (!r.flag("present").value_or(false))
                    return std::nullopt;
                MediumSize m;
                m.sectors = std::uint64_t(std::max(0LL, r.number("cylinders").value_or(0))) * 255 * 63;
                m.sector_bytes = std::uint32_t(r.number("bytes_per_sector").value_or(512));
                return m;
            }
    return MediumSize{std::uint64_t(1) << 21, 512};
}

std::optional<fs::path> ReplayDevice::mounted_folder() const {
    std::error_code ec;
    fs::path card = folder_ / kCardFolder;
    return fs::is_directory(card, ec) ? std::optional<fs::path>(card) : std::nullopt;
}

bool ReplayDevice::present() const { return load_progress(folder_).difference.empty(); }

}  // namespace hvx::sim::replay
