/*
 * Fills a card folder with fixed starting files: the markers go straight into the root, the sample
 * recordings into a folder below it. Both writers walk a static list, stop at the first failure
 * and return its reason, leaving what was already written. The lists are built on first use and
 * live until the program ends, so callers may keep the references.
 */
#include "simulator/card_contents.h"

#include <fstream>

namespace hvx::sim {

namespace fs = std::filesystem;

const std::vector<std::string>& marker_file_names() {
    static const std::vector<std::string> names = {"info.dat", "schedule.dat", "settings.dat", "time.dat"};
    return names;
}

const std::vector<SampleRecording>& sample_recordings() {
    // "HVX_" + a two-digit sequence number + YYYYMMDD_HHMM: the year sits at characters 6 to 9.
    static const std::vector<SampleRecording> entries = {
        {"HVX_0120240315_0800.avi"},  // 2024: stays
        {"HVX_0220251231_2359.avi"},  // 2025: stays (not beyond 2025)
        {"HVX_0320260101_0000.avi"},  // 2026: beyond
        {"HVX_0420270704_1200.avi"},  // 2027: beyond
        {"HVX_05ABCD0101_0000.avi"},  // letters read as 0: stays
        {"HVX_6.avi"},                // too short to hold a year: stays
        {"HVX_0720300101", true},     // a folder dated 2030: beyond
        {"notes.txt"},                // not a recording
    };
    return entries;
}

std::string write_marker_files(const fs::path& root) {
    for (const auto& name : marker_file_names()) {
        // A stream does not create folders, so the card root must exist before this runs.
        std::ofstream out(root / name, std::ios::binary | std::ios::trunc);
        out << name << "\n";
        if (!out.flush())
            return "cannot write " + (root / name).string();
    }
    return {};
}

std::string write_sample_recordings(const fs::path& root) {
    std::error_code ec;
    fs::path folder = root / kRecordingsFolder;
    // A folder that is already there is no error, so writing the samples again just replaces their
    // files.
    fs::create_directories(folder, ec);
    if (ec)
        return "cannot create " + folder.string() + ": " + ec.message();
    for (const auto& entry : sample_recordings()) {
        if (entry.folder) {
            fs::create_directories(folder / entry.name, ec);
            if (ec)
                return "cannot create " + (folder / entry.name).string() + ": " + ec.message();
            continue;
        }
        std::ofstream out(folder / entry.name, std::ios::binary | std::ios::trunc);
        out << "sample recording " << entry.name << "\n";
        // The flush brings a full or unwritable disk to light here; the destructor would hide it.
        if (!out.flush())
            return "cannot write " + (folder / entry.name).string();
    }
    return {};
}

}  // namespace hvx::sim
