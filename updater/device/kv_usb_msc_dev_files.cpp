/*
 * Copies HDS files and whole folder trees between a player's mounted volume and the PC, and
 * decides which names can be kept and how they are shown in messages. Names travel as UTF-8
 * strings and become paths only through KvPathOfName, with KvNameOf as the way back. Saving checks
 * each name, then reads the file once as a trial, then writes a private copy; restoring makes a
 * plain copy and compares it with its source. Failed copies return -13, and a file that cannot be
 * kept is listed with its reason instead of ending the save. Only regular files are copied,
 * counted or deleted, and symbolic links are passed over.
 */
#include "updater/device/kv_usb_msc_dev_files.h"

#include "platform/private_files.h"
#include "updater/device/kv_fat_volume.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace hvx::updater {

namespace {
constexpr int kCopyFailed = -13;

// Asks for the status of the entry itself, so a link to a regular file is not one. A status that
// cannot be read counts as not regular.
bool IsRegularFile(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.symlink_status(ec).type() == fs::file_type::regular && !ec;
}

}  // namespace

// Going through char8_t makes the library take the bytes as UTF-8; a plain char string would be
// read in the system's code page on Windows.
fs::path KvPathOfName(const std::string& name) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

std::string KvNameOf(const fs::path& path) {
    const std::u8string name = path.filename().u8string();
    return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

// Valid UTF-8 passes unchanged, while control characters and broken bytes become \xNN, so a name
// cannot disturb the log or terminal. A backslash in the name is not escaped, so the result cannot
// be turned back for certain.
std::string KvPrintableName(const std::string& name) {
    std::string out;
    auto escape = [&out](unsigned char c) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    };
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        // The lead byte gives the sequence length: 0xE2 means 3 bytes. A stray continuation byte
        // such as 0x80 gives 0, is escaped alone, and the scan resumes at the next byte.
        std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > name.size() || !KvIsUtf8(name.substr(i, length))) {
            escape(c);
            ++i;
            continue;
        }
        // U+0080 to U+009F are control characters too, encoded as C2 80 to C2 9F. U+0085 is shown
        // as \xC2\x85, while U+00A0 passes.
        const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0;
        if (c < 0x20 || c == 0x7F || c1) {
            for (std::size_t k = 0; k < length; ++k)
                escape(static_cast<unsigned char>(name[i + k]));
        } else {
            out.append(name, i, length);
        }
        i += length;
    }
    return out;
}

// Splits at line breaks first, because KvPrintableName would escape them as \x0A.
std::string KvPrintableText(const std::string& text) {
    std::string out;
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find('\n', from);
        out += KvPrintableName(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos)
            return out;
        out += '\n';
        from = end + 1;
    }
}

bool KvKeepableName(const std::string& name, std::string& why) {
    if (!KvIsFatLongName(name)) {
        why = "its name holds a character that no copy of it can keep (a control character or one of "
              "\" * / : < > ? \\ |, or a trailing dot or space)";
        return false;
    }
    // These three bytes are U+FFFD, the replacement character, which means the real character was
    // already lost when the name was decoded.
    if (name.find("\xEF\xBF\xBD") != std::string::npos || !KvIsUtf8(name)) {
        why = "its name is not readable text";
        return false;
    }
    // A device name stays one with any extension: "NUL.hds" is the device.
    std::string stem = name.substr(0, name.find('.'));
    // Windows ignores spaces at the end of the stem, so "nul .hds" has to be reduced to "NUL" as
    // well.
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    // Exactly one digit counts: "COM1" is a device, "COM10" has five characters and passes.
    const bool numbered = stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
                          stem[3] >= '0' && stem[3] <= '9';
    if (numbered || std::find(std::begin(kDevices), std::end(kDevices), stem) != std::end(kDevices)) {
        why = "its name is a device name on Windows (" + stem + ")";
        return false;
    }
    return true;
}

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
        // Files of exactly 65536 bytes fill the first block without reaching the end; the second
        // pass reads nothing, both streams report the end, and the files are equal.
        if (x.eof() || y.eof())
            return x.eof() && y.eof();
    }
}

// Compares byte by byte, so in the default C locale only ASCII letters fold: "A.hds" equals
// "a.HDS", but accented letters in different case do not match.
bool KvSameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Only the last extension counts: "song.HDS" matches, "song.hds.bak" does not, and a file named
// just ".hds" has no extension.
bool KvIsHdsFile(const fs::path& name) {
    std::string ext = name.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".hds";
}

// The `unkept` pointer also selects the direction: with it, files are saved to the PC and problem
// files are added to the list; without it, they are restored. A failed copy ends the call, and
// files copied before it stay.
int KvCopyHdsFiles(const fs::path& from, const fs::path& to, std::vector<KvUnkeptFile>* unkept) {
    std::error_code ec;
    fs::directory_iterator it(from, ec);
    if (ec)
        return kCopyFailed;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (!IsRegularFile(*it) || !KvIsHdsFile(it->path().filename()))
            continue;
        const std::string name = KvNameOf(it->path());
        std::string why;
        if (unkept && !KvKeepableName(name, why)) {
            unkept->push_back({name, why});
            continue;
        }
        if (unkept) {
            // Unreadable on the player is not the PC's failure to copy.
            std::ifstream probe(it->path(), std::ios::binary);
            std::vector<char> block(65536);
            while (probe && probe.read(block.data(), static_cast<std::streamsize>(block.size())))
                ;
            // A complete read ends with the end-of-file flag and no hard error; a file that never
            // opened has neither and is listed too.
            if (probe.bad() || !probe.eof()) {
                unkept->push_back({name, "reading it from the player's volume failed"});
                continue;
            }
        }
        const fs::path target = to / it->path().filename();
        // Onto the PC as a private file; back onto the player's mount as a
        // plain copy.
        if (unkept) {
            if (KvCopyToPrivateFile(it->path(), target) != 0)
                return kCopyFailed;
            continue;
        }
        std::error_code copyEc;
        fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, copyEc);
        if (copyEc || !KvSameFileContent(it->path(), target))
            return kCopyFailed;
    }
    // A failed increment turns the iterator into the end iterator, so the loop just stops; only
    // `ec` tells that from a folder read to its end.
    return ec ? kCopyFailed : 0;
}

int KvCopyToPrivateFile(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return kCopyFailed;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return kCopyFailed;
    std::string why;
    std::vector<std::uint8_t> back;
    // The copy is read back and compared with the bytes in memory, so 0 means the PC really holds
    // the content that was read.
    if (!platform::write_private_file(to, bytes, why) || !platform::read_private_file(to, back, why) || back != bytes)
        return kCopyFailed;
    return 0;
}

void KvRemoveHdsFolder(const fs::path& folder) {
    std::error_code ec;
    // A link in place of the folder is left alone, so nothing is deleted in the folder it points
    // to.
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

// Counts the same kind of file that KvCopyTree copies, so the two numbers can be compared. An
// error gives -1, never a partial count, and 0 means a readable tree without files.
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

// A folder is visited before its content, so its target exists when its files arrive. `to` itself
// is not created for files directly under `from`. On failure `copied` holds the number of files
// finished so far.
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
