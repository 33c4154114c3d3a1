#include "updater/app/kv_fw_component.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_fw_resource_id.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

namespace hvx::updater {

namespace {

bool bytes_equal(const std::uint8_t* header, std::size_t offset, const char* text) {
    return std::memcmp(header + offset, text, std::strlen(text)) == 0;
}

std::uint16_t be16(std::span<const std::uint8_t> content, std::size_t offset) {
    return static_cast<std::uint16_t>((content[offset] << 8) | content[offset + 1]);
}

// "%u.%u.%u" after a label; missing parts stay as they were.
void parse_triple(const std::string& text, CKvVersionInfo& version) {
    unsigned parts[3] = {version.Major(), version.Minor(), version.Revision()};
    std::size_t pos = text.find_first_not_of(" \t");
    for (int i = 0; i < 3 && pos != std::string::npos && pos < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[pos])))
            break;
        unsigned long value = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
            value = std::min<unsigned long>(value * 10 + (text[pos++] - '0'), 0xFFFFFFFFul);
        parts[i] = static_cast<unsigned>(value);
        if (pos >= text.size() || text[pos] != '.')
            break;
        ++pos;
    }
    version.SetMajor(parts[0]);
    version.SetMinor(parts[1]);
    version.SetRevision(parts[2]);
}

}  // namespace

CKvFwComponent::CKvFwComponent(CKvUpdater* updater, std::uint8_t driveIndex, std::uint16_t language)
    : CKvBase("CKvFwComponent"), updater_(updater), driveIndex_(driveIndex), language_(language) {
    if (int err = Load(); err != 0) {
        // What a failed load left in the buffer is never image content.
        data_.reset();
        size_ = 0;
        SetLastError(err, GetLastOsError());
        updater_->Error().CaptureComponent(*this, driveIndex_);
    }
}

int CKvFwComponent::RecogniseKind(const std::uint8_t* header, std::size_t size) {
    std::uint8_t h[kHeaderSize] = {};
    std::memcpy(h, header, std::min(size, kHeaderSize));
    if (bytes_equal(h, 0x14, "QRNX") && bytes_equal(h, 0x34, "mzdk"))
        return kKindFullHeader;
    if (bytes_equal(h, 0x14, "QRNX") || bytes_equal(h, 0x14, "RSRC"))
        return kKindShortHeader;
    return kKindText;
}

int CKvFwComponent::Load() {
    CKvConfigInfo* config = updater_->Config();
    if (int err = config->FileNameOf(driveIndex_, fileName_); err != 0)
        return err;
    if (fileName_.empty())
        return -69;

    // The image goes straight into its buffer: images are held for the whole
    // update, so a second copy would double the memory they cost.
    if (config->FilesFirst()) {
        // Only a plain file of a believable size is opened: a folder reports
        // an end position of 8 EiB, and opening a FIFO waits for a writer.
        std::error_code error;
        std::uintmax_t size = 0;
        bool usable = std::filesystem::is_regular_file(fileName_, error) && !error;
        if (usable)
            size = std::filesystem::file_size(fileName_, error);
        usable = usable && !error && size <= kMaxImageBytes;
        std::ifstream file;
        if (usable)
            file.open(fileName_, std::ios::binary);
        if (usable && file) {
            fromFile_ = true;
            if (Allocate(static_cast<std::size_t>(size)) != 0)
                return -1;
            auto wanted = static_cast<std::streamsize>(size);
            // A file that changed since it was measured is not read in part.
            if (size > 0 && (!file.read(reinterpret_cast<char*>(data_.get()), wanted) || file.gcount() != wanted ||
                             file.peek() != std::char_traits<char>::eof()))
                return -12;
        }
    }
    if (!fromFile_) {
        const ResourceModule& module = updater_->Resource()->Module();
        std::uint32_t id = FirmwareResourceId(fileName_);
        std::optional<ResourceBytes> bytes;
        for (unsigned language : {unsigned(language_), unsigned(PrimaryLanguage(language_)), kLanguageInvariant})
            if (!bytes)
                bytes = module.Find(kFirmwareResourceType, id, language);
        if (!bytes)
            return -11;
        fromResource_ = true;
        if (Allocate(bytes->size()) != 0)
            return -1;
        std::copy(bytes->begin(), bytes->end(), data_.get());
    }
    loaded_ = true;
    productVersion_.SetFromResource(fromResource_);
    componentVersion_.SetFromResource(fromResource_);

    std::span<const std::uint8_t> content = Bytes();
    std::copy_n(content.begin(), std::min(content.size(), kHeaderSize), header_.begin());
    kind_ = RecogniseKind(header_.data(), std::min(content.size(), kHeaderSize));
    if (kind_ == kKindText)
        ParseTextVersions(content, fromResource_ ? '\r' : '\n');
    else if (int err = ParseBinaryVersions(content); err != 0)
        return err;
    return 0;
}

int CKvFwComponent::ParseBinaryVersions(std::span<const std::uint8_t> content) {
    std::size_t base = kind_ == kKindFullHeader ? 0x40 : 0x18;
    // The last version field is a 2-byte value in a 4-byte slot.
    if (content.size() < base + 5 * 4 + 2)
        return -12;
    productVersion_.SetMajor(be16(content, base), true);
    productVersion_.SetMinor(be16(content, base + 4), true);
    productVersion_.SetRevision(be16(content, base + 8), true);
    componentVersion_.SetMajor(be16(content, base + 12), true);
    componentVersion_.SetMinor(be16(content, base + 16), true);
    componentVersion_.SetRevision(be16(content, base + 20), true);
    ApplyHeaderFlags();
    state_ = 2;
    return 0;
}

void CKvFwComponent::ApplyHeaderFlags() const {
    if (kind_ != kKindFullHeader)
        return;
    std::uint8_t updaterIndex = 0xFF;
    updater_->Config()->FindUpdaterEntry(updaterIndex);
    // The flags sit in the header, which a full-header image always fills.
    if (driveIndex_ != updaterIndex)
        updater_->Config()->SetFirmwareHeaderFlags(static_cast<std::uint16_t>(header_[0x1A] | (header_[0x1B] << 8)));
}

int CKvFwComponent::Allocate(std::size_t size) {
    data_.reset(new (std::nothrow) std::uint8_t[size]);
    size_ = data_ ? size : 0;
    return data_ ? 0 : -1;
}

void CKvFwComponent::ParseTextVersions(std::span<const std::uint8_t> content, char lineEnd) {
    static const std::string kProduct = "Product Version:";
    static const std::string kComponent = "Component Version:";
    bool product = false, component = false;
    std::size_t pos = 0;
    while (pos < content.size() && !(product && component)) {
        auto end = std::find(content.begin() + pos, content.end(), static_cast<std::uint8_t>(lineEnd));
        std::size_t next = static_cast<std::size_t>(end - content.begin());
        std::string line(content.begin() + pos, content.begin() + std::min(next, pos + 80));
        pos = next + 1;
        if (line.compare(0, kProduct.size(), kProduct) == 0) {
            parse_triple(line.substr(kProduct.size()), productVersion_);
            product = true;
        } else if (line.compare(0, kComponent.size(), kComponent) == 0) {
            parse_triple(line.substr(kComponent.size()), componentVersion_);
            component = true;
        }
    }
    state_ = product && component ? 2 : product ? 1 : component ? 0 : 3;
}

int CKvFwComponent::ProductVersion(CKvVersionInfo& out) const {
    out.CopyFrom(productVersion_);
    return 0;
}

int CKvFwComponent::ComponentVersion(CKvVersionInfo& out) const {
    out.CopyFrom(componentVersion_);
    return 0;
}

void CKvFwComponent::ReadSpan(std::size_t offset, std::uint8_t* out, std::size_t length) const {
    std::size_t available = offset < size_ ? std::min(length, size_ - offset) : 0;
    if (available)
        std::memcpy(out, data_.get() + offset, available);
    std::memset(out + available, 0xFF, length - available);
}

}  // namespace hvx::updater
