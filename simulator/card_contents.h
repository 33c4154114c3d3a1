#pragma once
// Files a virtual recorder's card can start with: the four marker files in
// its root and an "HVX" recordings folder with a few sample recordings.

#include <filesystem>
#include <string>
#include <vector>

namespace hvx::sim {

inline constexpr const char* kRecordingsFolder = "HVX";

// "info.dat", "schedule.dat", "settings.dat", "time.dat".
const std::vector<std::string>& marker_file_names();

// The sample entries of the recordings folder. Characters 6 to 9 of each name
// hold a year: some up to 2025, some beyond (2026, 2027, 2030), one with
// letters there, one too short to hold a year, and a folder among the files.
struct SampleRecording {
    std::string name;
    bool folder = false;
};
const std::vector<SampleRecording>& sample_recordings();

// Each returns an empty string or the reason.
std::string write_marker_files(const std::filesystem::path& card_root);
std::string write_sample_recordings(const std::filesystem::path& card_root);

}  // namespace hvx::sim
