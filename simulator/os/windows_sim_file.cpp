#include "simulator/os/sim_file.h"
#include "simulator/atomic_file.h"

#include <windows.h>
#include <winioctl.h>
#include <winternl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_map>

namespace hvx::sim::os {

namespace {

// Every open lets other processes read, write, rename and delete the file,
// as on Linux: hvxsim and a program using the device work on it together.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string error_text(DWORD code) {
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n && text ? std::string(text, n) : "error " + std::to_string(code);
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

std::string system_error(const char* what, const std::filesystem::path& file) {
    DWORD code = GetLastError();
    return std::string(what) + " " + file.string() + ": " + error_text(code);
}

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A file another process holds open without sharing, or one being deleted,
// refuses for a moment what it allows right after.
bool busy(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
}

// Runs `attempt` until it succeeds, fails for another reason, or `patience` is over.
template <class Attempt>
bool with_patience(std::chrono::milliseconds patience, Attempt attempt) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::milliseconds(1);
    while (!attempt()) {
        if (!busy(GetLastError()) || std::chrono::steady_clock::now() >= give_up)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return true;
}

OVERLAPPED at_offset(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = DWORD(offset);
    o.OffsetHigh = DWORD(offset >> 32);
    return o;
}

// 100 ns ticks since 1601 as seconds and nanoseconds since 1970.
std::pair<long long, long long> unix_time(long long ticks) {
    constexpr long long kEpoch = 116444736000000000LL, kPerSecond = 10000000LL;
    long long t = ticks - kEpoch;
    long long s = t / kPerSecond, rest = t % kPerSecond;
    if (rest < 0) {
        --s;
        rest += kPerSecond;
    }
    return {s, rest * 100};
}

// Attributes only, shared, and not kept open: an open handle stops another
// process from renaming a file over this one.
HANDLE open_for_attributes(const std::filesystem::path& file) {
    return CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Windows refuses to rename over a file while anyone has it open, even for
// a moment to read it, and wine offers no rename that ignores readers. So
// this program's readers and writers of one small file take turns through a
// mutex named after the file's full path (case folded, as the file system
// compares names); other programs are waited out by retrying.
class FileTurn {
public:
    explicit FileTurn(const std::filesystem::path& file) {
        std::tie(mutex_, close_) = mutex_of(file);
        // Abandoned by a program that died holding it: the file is whole
        // anyway. Past the wait, go on without a turn and rely on retrying.
        const DWORD waited = mutex_ ? WaitForSingleObject(mutex_, 2000) : WAIT_FAILED;
        held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ~FileTurn() {
        if (held_)
            ReleaseMutex(mutex_);
        if (close_)
            CloseHandle(mutex_);
    }
    FileTurn(const FileTurn&) = delete;
    FileTurn& operator=(const FileTurn&) = delete;

private:
    // Opened once per file and kept: opening a named mutex costs a round
    // trip to the system (under wine as much as the read it guards). The
    // handles stay open until the program ends; past kKept files each turn
    // opens its own.
    // The mutex, and whether this turn closes it.
    static std::pair<HANDLE, bool> mutex_of(const std::filesystem::path& file) {
        static std::mutex lock;
        static std::unordered_map<std::wstring, HANDLE> kept;
        constexpr std::size_t kKept = 4096;
        const std::wstring name = mutex_name(file);
        std::lock_guard guard(lock);
        if (auto it = kept.find(name); it != kept.end())
            return {it->second, false};
        HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
        if (!h || kept.size() >= kKept)
            return {h, h != nullptr};
        kept.emplace(name, h);
        return {h, false};
    }

    static std::wstring mutex_name(const std::filesystem::path& file) {
        std::wstring path(MAX_PATH, L'\0');
        DWORD n = GetFullPathNameW(file.c_str(), DWORD(path.size()), path.data(), nullptr);
        if (n >= path.size()) {
            path.resize(n);
            n = GetFullPathNameW(file.c_str(), DWORD(path.size()), path.data(), nullptr);
        }
        path.resize(n < path.size() ? n : 0);
        if (path.empty())
            path = file.wstring();
        CharLowerBuffW(path.data(), DWORD(path.size()));
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (wchar_t c : path) {
            hash ^= std::uint64_t(c);
            hash *= 1099511628211ull;
        }
        std::wstring name = L"Local\\hvx-sim-file-";
        for (int shift = 60; shift >= 0; shift -= 4)
            name += L"0123456789abcdef"[(hash >> shift) & 0xF];
        return name;
    }

    HANDLE mutex_ = nullptr;
    bool close_ = false, held_ = false;
};

}  // namespace

SimFile::~SimFile() {
    if (is_open())
        CloseHandle(native(handle_));
}

bool SimFile::is_open() const { return native(handle_) != INVALID_HANDLE_VALUE; }

std::string SimFile::open(const std::filesystem::path& file, Mode mode) {
    if (is_open())
        close();
    file_ = file;
    const DWORD disposition = mode == Mode::Existing ? OPEN_EXISTING : mode == Mode::Create ? OPEN_ALWAYS : CREATE_ALWAYS;
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return system_error(mode == Mode::Existing ? "cannot open" : "cannot create", file);
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return {};
}

std::string SimFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got) {
    got = 0;
    while (got < out.size()) {
        const DWORD want = DWORD(std::min<std::size_t>(out.size() - got, 1u << 30));
        OVERLAPPED o = at_offset(offset + got);
        DWORD n = 0;
        if (!ReadFile(native(handle_), out.data() + got, want, &n, &o)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return system_error("cannot read", file_);
        }
        if (n == 0)
            break;
        got += n;
    }
    return {};
}

std::string SimFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> in) {
    std::size_t done = 0;
    while (done < in.size()) {
        const DWORD want = DWORD(std::min<std::size_t>(in.size() - done, 1u << 30));
        OVERLAPPED o = at_offset(offset + done);
        DWORD n = 0;
        if (!WriteFile(native(handle_), in.data() + done, want, &n, &o) || n == 0)
            return system_error("cannot write", file_);
        done += n;
    }
    return {};
}

std::optional<std::uint64_t> SimFile::size() {
    LARGE_INTEGER bytes{};
    if (!GetFileSizeEx(native(handle_), &bytes))
        return std::nullopt;
    return std::uint64_t(bytes.QuadPart);
}

std::string SimFile::set_size(std::uint64_t bytes) {
    // Without the sparse mark NTFS gives a grown file real clusters. File
    // systems without sparse files (FAT) refuse it and keep a plain file.
    DWORD unused = 0;
    DeviceIoControl(native(handle_), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = LONGLONG(bytes);
    if (!SetFileInformationByHandle(native(handle_), FileEndOfFileInfo, &end, sizeof end))
        return system_error("cannot size", file_);
    return {};
}

bool SimFile::punch_hole(std::uint64_t offset, std::uint64_t length) {
    FILE_ZERO_DATA_INFORMATION zero{};
    zero.FileOffset.QuadPart = LONGLONG(offset);
    zero.BeyondFinalZero.QuadPart = LONGLONG(offset + length);
    DWORD unused = 0;
    return DeviceIoControl(native(handle_), FSCTL_SET_ZERO_DATA, &zero, sizeof zero, nullptr, 0, &unused, nullptr);
}

std::optional<Extents> SimFile::data_extents(std::uint64_t offset, std::uint64_t length) {
    Extents extents;
    FILE_ALLOCATED_RANGE_BUFFER ask{};
    ask.FileOffset.QuadPart = LONGLONG(offset);
    ask.Length.QuadPart = LONGLONG(length);
    FILE_ALLOCATED_RANGE_BUFFER ranges[64];
    for (;;) {
        DWORD bytes = 0;
        BOOL ok = DeviceIoControl(native(handle_), FSCTL_QUERY_ALLOCATED_RANGES, &ask, sizeof ask, ranges,
                                  sizeof ranges, &bytes, nullptr);
        if (!ok && GetLastError() != ERROR_MORE_DATA)
            return std::nullopt;
        const DWORD count = bytes / sizeof ranges[0];
        for (DWORD i = 0; i < count; ++i) {
            const std::uint64_t start = std::max<std::uint64_t>(ranges[i].FileOffset.QuadPart, offset);
            const std::uint64_t stop =
                std::min<std::uint64_t>(ranges[i].FileOffset.QuadPart + ranges[i].Length.QuadPart, offset + length);
            if (stop > start)
                extents.emplace_back(start, stop - start);
        }
        if (ok || count == 0)
            return extents;
        // More ranges than fit: ask again from the end of the last one.
        const LONGLONG next = ranges[count - 1].FileOffset.QuadPart + ranges[count - 1].Length.QuadPart;
        ask.Length.QuadPart -= next - ask.FileOffset.QuadPart;
        ask.FileOffset.QuadPart = next;
        if (ask.Length.QuadPart <= 0)
            return extents;
    }
}

std::string SimFile::close() {
    if (!is_open())
        return {};
    HANDLE h = native(handle_);
    handle_ = -1;
    return CloseHandle(h) ? std::string{} : system_error("cannot write", file_);
}

std::string replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Readers of the source do not matter (they open it shared for deletion);
    // readers of the target do.
    FileTurn turn(to);
    if (with_patience(std::chrono::milliseconds(2000),
                      [&] { return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0; }))
        return {};
    return error_text(GetLastError());
}

std::string remove_file(const std::filesystem::path& file) {
    FileTurn turn(file);
    if (with_patience(std::chrono::milliseconds(2000), [&] { return DeleteFileW(file.c_str()) != 0; }))
        return {};
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? std::string{} : error_text(code);
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
    FileTurn turn(file);
    HANDLE h = INVALID_HANDLE_VALUE;
    // A file in the middle of being replaced or removed refuses opens briefly.
    if (!with_patience(std::chrono::milliseconds(200), [&] {
            h = CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
            return h != INVALID_HANDLE_VALUE;
        }))
        return std::nullopt;
    std::string text;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(h, &size) != 0;
    if (ok)
        text.reserve(std::size_t(size.QuadPart));
    char buffer[16384];
    for (DWORD n = 0; ok; text.append(buffer, n)) {
        ok = ReadFile(h, buffer, sizeof buffer, &n, nullptr) != 0;
        if (ok && n == 0)
            break;
    }
    CloseHandle(h);
    return ok ? std::optional<std::string>(std::move(text)) : std::nullopt;
}

bool append_to_file(const std::filesystem::path& file, const std::string& text) {
    // Append access puts every write at the end, as O_APPEND does (the C
    // runtime's append mode seeks first, which races). Wine emulates that
    // with a seek of its own, so a lock on a byte far past any line keeps
    // appenders in turn there too; readers are not held up by it.
    HANDLE h = INVALID_HANDLE_VALUE;
    if (!with_patience(std::chrono::milliseconds(200), [&] {
            h = CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_DATA, kShareAll, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
            return h != INVALID_HANDLE_VALUE;
        }))
        return false;
    OVERLAPPED far_byte = at_offset(1ull << 62);
    const bool locked = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &far_byte) != 0;
    DWORD n = 0;
    const bool written = WriteFile(h, text.data(), DWORD(text.size()), &n, nullptr) && n == text.size();
    if (locked)
        UnlockFileEx(h, 0, 1, 0, &far_byte);
    return CloseHandle(h) && written;
}

std::optional<std::uint64_t> allocated_bytes(const std::filesystem::path& file) {
    HANDLE h = open_for_attributes(file);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FILE_STANDARD_INFO info{};
    const bool ok = GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info) != 0;
    CloseHandle(h);
    return ok ? std::optional<std::uint64_t>(std::uint64_t(info.AllocationSize.QuadPart)) : std::nullopt;
}

unsigned long process_id() { return GetCurrentProcessId(); }

}  // namespace hvx::sim::os

namespace hvx::sim {

// The file index stands for the inode: a file renamed over this one has
// another. The device stays 0: one path keeps its volume, and asking for the
// volume serial costs wine a file-system lookup on every call (0.7 ms). The
// write and change times, and the size, move with a write in place.
std::optional<FileStamp> file_stamp(const std::filesystem::path& file) {
    os::FileTurn turn(file);
    HANDLE h = os::open_for_attributes(file);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    IO_STATUS_BLOCK io{};
    FILE_INTERNAL_INFORMATION index{};
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    const bool ok = NtQueryInformationFile(h, &io, &index, sizeof index, FileInternalInformation) >= 0 &&
                    GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
                    GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard);
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    const auto modified = os::unix_time(basic.LastWriteTime.QuadPart);
    const auto changed = os::unix_time(basic.ChangeTime.QuadPart);
    return FileStamp{0,
                     static_cast<unsigned long long>(index.IndexNumber.QuadPart),
                     static_cast<unsigned long long>(standard.EndOfFile.QuadPart),
                     modified.first,
                     modified.second,
                     changed.first,
                     changed.second};
}

}  // namespace hvx::sim
