/*
 * Stores registry-like keys as folders and their values as small files. A key path is split at
 * backslashes, and each part is encoded into a folder name below its hive's root; value names go
 * through the same encoding. Opening needs an existing folder, so a new key has to be created
 * first. Reads take the whole file, and writes replace it whole.
 */
#include "platform/file_preference_store.h"

#include "platform/file_replace.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace hvx::platform {
namespace fs = std::filesystem;

namespace {

// Registry names are case-insensitive; file names carry the folded, escaped name.
std::string encode_component(const std::string& name) {
    if (name.empty())
        return "@";  // the key's default value
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (c >= 'A' && c <= 'Z')
            c = c - 'A' + 'a';
        // A leading dot is escaped, so ".." becomes "%2E." and can't climb out of the folder;
        // slashes are escaped too. '%' and '@' are not plain either, which keeps a literal "@"
        // ("%40") apart from the default value's name.
        bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ' ' ||
                     (c == '.' && !out.empty());
        if (plain) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

fs::path value_file(const fs::path& key, const std::string& name) {
    return key / (encode_component(name) + ".val");
}

class FileKey : public PreferenceKey {
public:
    FileKey(fs::path folder, bool writable) : folder_(std::move(folder)), writable_(writable) {}

    std::optional<PreferenceValue> query(const std::string& name) const override {
        std::ifstream in(value_file(folder_, name), std::ios::binary);
        if (!in)
            return std::nullopt;
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Exactly 4 bytes is a valid value with empty data.
        if (bytes.size() < 4)
            return std::nullopt;  // damaged value: treated as absent
        // The top byte is widened before its shift, since a byte of 0x80 or more would not fit a
        // signed int after << 24.
        std::uint32_t tag = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
        return PreferenceValue{ValueType(tag), {bytes.begin() + 4, bytes.end()}};
    }

    bool set(const std::string& name, const PreferenceValue& value) override {
        if (!writable_)
            return false;
        std::uint32_t tag = std::uint32_t(value.type);
        // Sized once: the little-endian type tag, then the data.
        std::vector<std::uint8_t> bytes(4 + value.data.size());
        for (std::size_t i = 0; i < 4; ++i)
            bytes[i] = std::uint8_t(tag >> (8 * i));
        std::copy(value.data.begin(), value.data.end(), bytes.begin() + 4);
        return replace_file_atomically(value_file(folder_, name), bytes);
    }

private:
    fs::path folder_;
    bool writable_;
};

}  // namespace

FilePreferenceStore::FilePreferenceStore(fs::path machine_root, fs::path user_root)
    : machine_root_(std::move(machine_root)), user_root_(std::move(user_root)) {}

std::unique_ptr<FilePreferenceStore> FilePreferenceStore::under_root(const fs::path& root) {
    return std::make_unique<FilePreferenceStore>(root / "HKEY_LOCAL_MACHINE", root / "HKEY_CURRENT_USER");
}

std::optional<fs::path> FilePreferenceStore::root_from_environment() {
    if (const char* root = std::getenv("HVX_REGISTRY"); root && *root)
        return fs::path(root);
    return std::nullopt;
}

fs::path FilePreferenceStore::key_folder(Hive hive, const std::string& path) const {
    fs::path folder = hive == Hive::HKEY_LOCAL_MACHINE ? machine_root_ : user_root_;
    std::size_t start = 0;
    // With <=, a trailing separator yields one last empty part: "a\" has size 2, start reaches 2
    // and the path is refused. An empty path is refused the same way.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        // Empty parts (doubled or trailing separators) are not key names.
        if (part.empty())
            return {};
        folder /= encode_component(part);
        start = end + 1;
    }
    return folder;
}

std::unique_ptr<PreferenceKey> FilePreferenceStore::open(Hive hive, const std::string& path, KeyAccess access) {
    fs::path folder = key_folder(hive, path);
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return nullptr;
    bool writable = folder_is_writable(folder);
    if (access == KeyAccess::Set && !writable)
        return nullptr;
    // The handle's right to write follows the access asked for, not the folder's permissions: a
    // key opened for another access refuses set() even where the folder is writable.
    return std::make_unique<FileKey>(folder, access == KeyAccess::Set);
}

bool FilePreferenceStore::create(Hive hive, const std::string& path) {
    fs::path folder = key_folder(hive, path);
    std::error_code ec;
    if (folder.empty())
        return false;
    fs::create_directories(folder, ec);
    // Judged by the folder being there, because create_directories returns false for one that
    // already exists; creating an existing key thus succeeds.
    return fs::is_directory(folder, ec);
}

}  // namespace hvx::platform
