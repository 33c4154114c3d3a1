#pragma once
// The few file operations where operating systems differ: large files read
// and written at 64-bit offsets with holes, replacing a file another process
// may be reading, how much disk a file takes, and the stamp that tells one
// version of a file from the next (FileStamp, atomic_file.h). One source per
// system (linux_sim_file.cpp, windows_sim_file.cpp, chosen by CMake); the
// rest of the simulator is plain C++.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace hvx::sim::os {

using Extents = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// A file opened for reading and writing, shared with other processes that
// open it at the same time (hvxsim beside a program using the device).
class SimFile {
public:
    enum class Mode {
        Existing,  // the file must exist
        Create,    // made when missing, kept as it is otherwise
        Replace,   // made when missing, emptied otherwise
    };

    SimFile() = default;
    ~SimFile();
    SimFile(const SimFile&) = delete;
    SimFile& operator=(const SimFile&) = delete;

    // Each returns an empty string or the reason, naming the file.
    std::string open(const std::filesystem::path& file, Mode mode);
    bool is_open() const;
    // Fills `out` from `offset`; `got` is less than out.size() only at the end of the file.
    std::string read_at(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got);
    std::string write_at(std::uint64_t offset, std::span<const std::uint8_t> in);
    std::optional<std::uint64_t> size();
    // Grows or cuts the file; what it grows by is a hole, costing no disk
    // (the file is made sparse first where the system needs to be told).
    std::string set_size(std::uint64_t bytes);
    // Gives the disk of a range back, which then reads as zero. False when
    // the file system cannot, and then nothing changed.
    bool punch_hole(std::uint64_t offset, std::uint64_t length);
    // The stretches of [offset, offset + length) that hold stored bytes;
    // nothing when the file system cannot tell.
    std::optional<Extents> data_extents(std::uint64_t offset, std::uint64_t length);
    // Closing can be where a write fails; the error says so.
    std::string close();

private:
    std::filesystem::path file_;
    std::intptr_t handle_ = -1;  // a descriptor or a HANDLE
};

// Renames `from` over `to` in one step, so readers see the old file or the
// new one (folders too, onto a name not taken). Waits out a reader that holds `to` open where that blocks the
// rename. An empty string or the reason.
std::string replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file; one that is not there is no error. Waits out a reader that
// holds it open where that blocks the removal. An empty string or the reason.
std::string remove_file(const std::filesystem::path& file);

// The whole file, or nothing when it cannot be read. Opened so that it does
// not stop another process from replacing or removing it meanwhile.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

// Adds `text` at the end of the file (made when missing) in one write that
// the system places at the end, so writers in several threads or processes
// never overwrite each other's lines. False when it could not.
bool append_to_file(const std::filesystem::path& file, const std::string& text);

// Bytes of disk the file occupies (less than its size when it has holes).
std::optional<std::uint64_t> allocated_bytes(const std::filesystem::path& file);

// Keeps concurrent writers' temporary files apart.
unsigned long process_id();

}  // namespace hvx::sim::os
