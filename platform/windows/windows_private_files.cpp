// Private files on Windows: the user's %LOCALAPPDATA% is closed to other
// users by its ACL, so what is checked here is that no folder of the
// program's own and no kept file is a reparse point (a link or junction),
// and that files are created new.

#include "platform/private_files.h"

#include <algorithm>
#include <windows.h>

namespace hvx::platform {

namespace fs = std::filesystem;

namespace {

std::string Error(DWORD err) { return "Windows error " + std::to_string(err); }

}  // namespace

// Walks the absolute path from the root down, one component at a time. Components above `own` are
// passed over unchecked; from `own` on, each is made if missing and then checked. With own
// C:\U\App and folder C:\U\App\a\b, the checks cover App, a and b.
bool make_private_folder(const fs::path& own, const fs::path& folder, std::string& why) {
    const fs::path ownAbsolute = fs::absolute(own).lexically_normal();
    fs::path at;
    bool mine = false;
    for (const fs::path& part : fs::absolute(folder).lexically_normal()) {
        // A trailing separator gives an empty last component; appending it would only add a
        // separator to `at`.
        if (part.empty())
            continue;
        at /= part;
        if (!mine && at == ownAbsolute)
            mine = true;
        if (!mine)
            continue;
        DWORD attributes = ::GetFileAttributesW(at.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            // Someone else may make the folder between the query and this call; that is accepted,
            // and the attributes are read again so it passes the same checks.
            if (!::CreateDirectoryW(at.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
                why = "cannot make the folder " + at.string() + ": " + Error(::GetLastError());
                return false;
            }
            attributes = ::GetFileAttributesW(at.c_str());
        }
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            why = at.string() + " is not a folder";
            return false;
        }
        // Junctions and folder links carry the directory attribute too, so the test above lets
        // them through.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            why = "the folder " + at.string() + " is a link";
            return false;
        }
    }
    return true;
}

// The old file is deleted before the new one is written, so after a false return its contents may
// be gone.
bool write_private_file(const fs::path& file, const std::vector<std::uint8_t>& bytes, std::string& why) {
    // DeleteFileW removes a link itself, never its target.
    if (!::DeleteFileW(file.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        why = "cannot replace " + file.string() + ": " + Error(::GetLastError());
        return false;
    }
    // CREATE_NEW fails if the name has been taken again since the delete; share mode 0 keeps
    // others from opening the file until it is closed.
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = "cannot create " + file.string() + ": " + Error(::GetLastError());
        return false;
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD wrote = 0;
        // WriteFile takes a 32-bit count, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        ok = ::WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr) && wrote == chunk;
        done += wrote;
    }
    ok = ok && ::FlushFileBuffers(h);
    // CloseHandle stands first so that it runs even when `ok` is already false; the delete below
    // needs the handle closed.
    ok = ::CloseHandle(h) && ok;
    if (!ok) {
        ::DeleteFileW(file.c_str());
        why = "cannot write " + file.string();
        return false;
    }
    return true;
}

// A file of exactly `most` bytes is accepted. The first problem found skips the later steps, so
// all paths after opening share one CloseHandle.
bool read_private_file(const fs::path& file, std::vector<std::uint8_t>& bytes, std::string& why, std::uint64_t most) {
    bytes.clear();
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = "cannot open " + file.string() + ": " + Error(::GetLastError());
        return false;
    }
    // Queried through the open handle, so the file checked is the file read.
    BY_HANDLE_FILE_INFORMATION info{};
    std::string problem;
    if (!::GetFileInformationByHandle(h, &info))
        problem = "cannot read " + file.string();
    else if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        problem = file.string() + " is not a regular file";
    const std::uint64_t size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    // Tested before the resize, so the file's size cannot force a larger allocation than `most`.
    if (problem.empty() && size > most)
        problem = file.string() + " is larger than " + std::to_string(most) + " bytes";
    if (problem.empty())
        bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (problem.empty() && done < bytes.size()) {
        DWORD got = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        // Zero bytes means the file ended early; without this test the loop would never finish.
        if (!::ReadFile(h, bytes.data() + done, chunk, &got, nullptr) || got == 0)
            problem = "cannot read " + file.string() + " completely";
        done += got;
    }
    ::CloseHandle(h);
    if (!problem.empty()) {
        bytes.clear();
        why = problem;
        return false;
    }
    return true;
}

}  // namespace hvx::platform
