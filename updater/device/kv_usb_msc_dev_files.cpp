#include "updater/device/kv_usb_msc_dev_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace hvx::updater {

namespace {
constexpr int kCopyFailed = -13;

bool IsRegularFile(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.symlink_status(ec).type() == fs::file_type::regular && !ec;
}

}  // namespace

bool KvSameFileContent(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    if (!x || !y)
        return false;
    std::vector<char> bx(65536), by(65536);
    for (;;) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        if (x.gcount() != y.gcount() || std::memcmp(bx.data(), by.data(), static_cast<std::size_t>(x.gcount())) != 0)
            return false;
        if (x.bad() || y.bad())
            return false;
        if (x.eof() || y.eof())
            return x.eof() && y.eof();
    }
}

bool KvSameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool KvIsHdsFile(const fs::path& name) {
    std::string ext = name.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".hds";
}

int KvCopyHdsFiles(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::directory_iterator it(from, ec);
    if (ec)
        return kCopyFailed;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (!IsRegularFile(*it) || !KvIsHdsFile(it->path().filename()))
            continue;
        const fs::path target = to / it->path().filename();
        fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
        if (ec || !KvSameFileContent(it->path(), target))
            return kCopyFailed;
    }
    return ec ? kCopyFailed : 0;
}

void KvRemoveHdsFolder(const fs::path& folder) {
    std::error_code ec;
    if (fs::symlink_status(folder, ec).type() != fs::file_type::directory)
        return;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (IsRegularFile(*it) && KvIsHdsFile(it->path().filename())) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    // Removes the folder only when nothing else was kept in it.
    fs::remove(folder, ec);
}

long KvCountTreeFiles(const fs::path& folder) {
    std::error_code ec;
    long count = 0;
    fs::recursive_directory_iterator it(folder, ec);
    if (ec)
        return -1;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec))
        if (IsRegularFile(*it))
            ++count;
    return ec ? -1 : count;
}

int KvCopyTree(const fs::path& from, const fs::path& to, long& copied) {
    copied = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(from, ec);
    if (ec)
        return kCopyFailed;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), from, ec);
        if (ec)
            return kCopyFailed;
        const fs::file_type type = it->symlink_status(ec).type();
        if (type == fs::file_type::directory) {
            fs::create_directories(target, ec);
        } else if (type == fs::file_type::regular) {
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
            if (!ec)
                ++copied;
        }
        if (ec)
            return kCopyFailed;
    }
    return ec ? kCopyFailed : 0;
}

}  // namespace hvx::updater
