/*
 * Answers SCSI and raw requests from a recording, keeping its place in a file instead of in
 * memory. execute and raw take the same path: load the progress, take the next recorded line of
 * that kind, compare the request with it, find the bytes of the answer, and save either a raised
 * count or the difference. A saved difference is final: later requests come back lost and
 * present() turns false. Bytes the recording holds only as a digest come from data sent earlier or
 * from the image.
 */
#include "simulator/replay/replay_device.h"

#include "simulator/atomic_file.h"
#include "simulator/key_value_text.h"
#include "simulator/replay/replay_matching.h"
#include "simulator/sim_folder.h"

#include <algorithm>
#include <fstream>
#include <set>

namespace hvx::sim::replay {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAnsweredKey = "answered.";

// A digest names its file without the scheme's colon.
fs::path sent_file(const fs::path& folder, const std::string& digest) {
    std::string name = digest;
    std::replace(name.begin(), name.end(), ':', '-');
    return folder / kSentFolder / (name + ".bin");
}

void keep_sent(const fs::path& folder, const std::vector<std::uint8_t>& bytes) {
    fs::path file = sent_file(folder, digest(bytes));
    std::error_code ec;
    // The name comes from the content, so a file already there stands for these same bytes and
    // need not be written again.
    if (fs::exists(file, ec))
        return;
    fs::create_directories(file.parent_path(), ec);
    write_atomically(file, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

bool is_replayed_kind(const std::string& op) {
    static const std::set<std::string> kinds = {"scsi",     "read",     "write",  "lock",      "unlock",
                                                "dismount", "geometry", "layout", "set_layout"};
    return kinds.count(op) != 0;
}

// A missing or unparsable file means a fresh replay: nothing answered and no difference. A line
// "answered.scsi=12" gives answered["scsi"] = 12.
ReplayProgress load_progress(const fs::path& device_folder) {
    ReplayProgress progress;
    auto text = read_text_file(device_folder / kProgressFile, nullptr);
    std::vector<KeyValueLine> lines;
    if (!text || parse_key_value_lines(*text, lines))
        return progress;
    for (const auto& l : lines) {
        if (l.key.rfind(kAnsweredKey, 0) == 0)
            progress.answered[l.key.substr(std::string(kAnsweredKey).size())] =
                std::size_t(std::strtoull(l.value.c_str(), nullptr, 10));
        else if (l.key == "difference")
            progress.difference = l.value;
    }
    return progress;
}

std::string save_progress(const fs::path& device_folder, const ReplayProgress& progress) {
    std::string text;
    for (const auto& [op, n] : progress.answered)
        text += kAnsweredKey + op + "=" + std::to_string(n) + "\n";
    if (!progress.difference.empty())
        text += "difference=" + progress.difference + "\n";
    return write_atomically(device_folder / kProgressFile, text);
}

// A recording that cannot be read does not fail the construction: recording_ stays null and next()
// reports unreadable_ as the difference at the first request.
ReplayDevice::ReplayDevice(DeviceDescription description, fs::path device_folder) : folder_(std::move(device_folder)) {
    if (auto it = description.extra.find(kImageKey); it != description.extra.end())
        image_ = it->second;
    auto recording = std::make_shared<Recording>();
    std::string error;
    auto text = read_text_file(folder_ / kRecordingFile, &error);
    if (!text) {
        unreadable_ = error;
    } else if (auto e = read_recording(*text, *recording)) {
        unreadable_ = located_error(folder_ / kRecordingFile, e->line, e->message);
    } else {
        recording_ = recording;
        // lines_ points into recording_->records, which must not change from here on; the const in
        // recording_'s type keeps it so.
        for (const auto& r : recording_->records)
            if (is_replayed_kind(r.op))
                lines_[r.op].push_back(&r);
    }
}

// Leaves the count as it is: the caller raises it once the request has been answered. The count
// doubles as the index, so with 3 answered the line at index 3, the fourth, is next. back() has an
// element to return because a kind enters lines_ only with its first line.
const Record* ReplayDevice::next(const std::string& op, ReplayProgress& progress, const std::string& what) const {
    if (!recording_) {
        progress.difference = unreadable_;
        return nullptr;
    }
    auto it = lines_.find(op);
    const std::size_t done = progress.answered[op];
    if (it == lines_.end() || done >= it->second.size()) {
        progress.difference = "past the end of the recording: the program " + what + ", and the recording holds " +
                              (it == lines_.end() ? "no " + op + " at all"
                                                  : "no " + op + " after line " + std::to_string(it->second.back()->line));
        return nullptr;
    }
    return it->second[done];
}

std::optional<std::vector<std::uint8_t>> ReplayDevice::known_bytes(const std::string& d,
                                                                   std::optional<std::uint64_t> offset,
                                                                   std::size_t length) const {
    if (std::ifstream sent(sent_file(folder_, d), std::ios::binary); sent)
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(sent), {});
    if (image_.empty() || !offset)
        return std::nullopt;
    std::ifstream image(image_, std::ios::binary);
    if (!image)
        return std::nullopt;
    // Past the image's end the medium reads as zeros.
    std::vector<std::uint8_t> bytes(length, 0);
    // A read that reaches past the end fills only the front of the buffer: 512 bytes at offset 512
    // of a 1000-byte image give 488 from the file and 24 zeros.
    image.seekg(std::streamoff(*offset));
    if (image)
        image.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(length));
    return digest(bytes) == d ? std::optional(std::move(bytes)) : std::nullopt;
}

std::uint32_t ReplayDevice::sector_bytes() const {
    if (recording_)
        for (const auto& r : recording_->records)
            if ((r.op == "geometry" || r.op == "volume_geometry") && r.number("bytes_per_sector").value_or(0) > 0)
                return std::uint32_t(*r.number("bytes_per_sector"));
    return 512;
}

namespace {

// Where a READ(10) or READ(16) starts on the medium; other commands have no
// place an image could answer from.
std::optional<std::uint64_t> read_offset(const std::vector<std::uint8_t>& cdb, std::uint32_t sector_bytes) {
    // The block address is big-endian, in bytes 2 to 5 of a READ(10) and 2 to 9 of a READ(16).
    // With bytes 00 00 08 00 and 512-byte sectors, 2048 * 512 gives offset 1048576.
    std::uint64_t lba = 0;
    if (cdb.size() >= 10 && cdb[0] == 0x28)
        lba = std::uint64_t(cdb[2]) << 24 | std::uint64_t(cdb[3]) << 16 | std::uint64_t(cdb[4]) << 8 | cdb[5];
    else if (cdb.size() >= 16 && cdb[0] == 0x88)
        for (int i = 2; i < 10; ++i)
            lba = lba << 8 | cdb[std::size_t(i)];
    else
        return std::nullopt;
    return lba * sector_bytes;
}

}  // namespace

ScsiReply ReplayDevice::execute(const std::vector<std::uint8_t>& cdb, const std::vector<std::uint8_t>& data_out,
                                std::size_t data_in_length) {
    ScsiReply gone;
    gone.lost = true;
    ReplayProgress progress = load_progress(folder_);
    // Returns without saving, so the first difference stays the one on record.
    if (!progress.difference.empty())
        return gone;
    if (const Record* recorded = next("scsi", progress, "sent " + spaced_hex(cdb))) {
        progress.difference = scsi_difference(*recorded, cdb, data_out, data_in_length);
        if (progress.difference.empty()) {
            // Kept only once the command has matched, and only if the recorded line has a digest
            // for the data: a later read with that digest can then be answered.
            if (!data_out.empty() && recorded->text("out_digest"))
                keep_sent(folder_, data_out);
            const auto offset = read_offset(cdb, sector_bytes());
            ScsiAnswer answer = recorded_answer(*recorded, [&](const std::string& d, std::size_t length) {
                return known_bytes(d, offset, length);
            });
            progress.difference = answer.difference;
            if (progress.difference.empty()) {
                // Saved before the reply goes out, so the next request of this kind, even from
                // another program, starts at the following line.
                ++progress.answered["scsi"];
                save_progress(folder_, progress);
                // min keeps resize from growing the data: 96 recorded bytes for a request of 36
                // become 36, while 20 stay 20.
                answer.reply.data.resize(std::min(answer.reply.data.size(), data_in_length));
                return answer.reply;
            }
        }
    }
    save_progress(folder_, progress);
    return gone;
}

RawAnswer ReplayDevice::raw(const RawRequest& request) {
    RawAnswer answer;
    answer.lost = true;
    ReplayProgress progress = load_progress(folder_);
    if (!progress.difference.empty())
        return answer;
    if (const Record* recorded = next(request.op, progress, "asked for " + std::string(request.op == "unlock" ? "an " : "a ") + request.op + " of " + request.device)) {
        progress.difference = raw_difference(*recorded, request.device, request.numbers, request.data, request.partitions);
        if (progress.difference.empty()) {
            if (request.op == "write" && recorded->text("data_digest"))
                keep_sent(folder_, request.data);
            // A line without a result counts as 0. Only a read with result 0 goes on to fetch
            // bytes; other results go back as recorded, without data.
            answer.result = recorded->number("result").value_or(0);
            answer.line = recorded;
            if (request.op == "read" && answer.result == 0) {
                // An image holds the whole medium: it answers reads of the whole disk.
                const bool whole = request.device.rfind("disk-of ", 0) == 0 || request.device.rfind("physical ", 0) == 0;
                // Through a volume's view the offset is left empty, so known_bytes can use sent
                // data but not the image. A read request must carry "length", and for a whole disk
                // "offset" too, or at() throws.
                const auto offset = whole ? std::optional(std::uint64_t(request.numbers.at("offset"))) : std::nullopt;
                const std::size_t length = std::size_t(request.numbers.at("length"));
                ScsiAnswer bytes = recorded_bytes(*recorded, "data", length, [&](const std::string& d, std::size_t n) {
                    return known_bytes(d, offset, n);
                });
                progress.difference = bytes.difference;
                answer.data = std::move(bytes.reply.data);
            }
        }
        // Tested again because fetching a read's bytes can raise a difference after the request
        // itself has matched.
        if (progress.difference.empty()) {
            ++progress.answered[request.op];
            save_progress(folder_, progress);
            answer.lost = false;
            return answer;
        }
    }
    save_progress(folder_, progress);
    return answer;
}

std::optional<MediumSize> ReplayDevice::medium() const {
    if (recording_)
        for (const auto& r : recording_->records)
            if (r.op == "volume_geometry") {
                if (!r.flag("present").value_or(false))
                    return std::nullopt;
                MediumSize m;
                // 1024 cylinders give 1024 * 255 * 63 = 16450560 sectors. max turns a negative
                // count into 0, which would otherwise become a huge unsigned number.
                m.sectors = std::uint64_t(std::max(0LL, r.number("cylinders").value_or(0))) * 255 * 63;
                m.sector_bytes = std::uint32_t(r.number("bytes_per_sector").value_or(512));
                return m;
            }
    // Without a volume_geometry line, or without a readable recording, the size is 2^21 sectors of
    // 512 bytes, 1 GiB.
    return MediumSize{std::uint64_t(1) << 21, 512};
}

std::optional<fs::path> ReplayDevice::mounted_folder() const {
    std::error_code ec;
    fs::path card = folder_ / kCardFolder;
    return fs::is_directory(card, ec) ? std::optional<fs::path>(card) : std::nullopt;
}

// Read from the file at each call, so a difference saved through another object or program counts
// at once.
bool ReplayDevice::present() const { return load_progress(folder_).difference.empty(); }

}  // namespace hvx::sim::replay
