/*
 * Loads one firmware image, from disk or from the resources bound into the program, and works out
 * its kind and its two versions. The constructor runs Load, which fetches the bytes, copies up to
 * 96 of them into header_ and lets RecogniseKind choose between the binary and the text version
 * parser. If any step fails, the object ends up without content and with an error code, and the
 * updater's Error() object is handed the component.
 */
#include "updater/app/kv_fw_component.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_fw_resource_id.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>

namespace hvx::updater {

namespace {

bool bytes_equal(const std::uint8_t* header, std::size_t offset, const char* text) {
    return std::memcmp(header + offset, text, std::strlen(text)) == 0;
}

// Big-endian: bytes 0x01 0x02 give 258. There is no bounds check here, so callers make sure that
// offset + 1 lies inside the content.
std::uint16_t be16(std::span<const std::uint8_t> content, std::size_t offset) {
    return static_cast<std::uint16_t>((content[offset] << 8) | content[offset + 1]);
}

// "%u.%u.%u" after a label; missing parts stay as they were.
void parse_triple(const std::string& text, CKvVersionInfo& version) {
    // Starting from the present values lets a short text keep the rest: " 4.12" parsed over 1.2.3
    // gives 4.12.3.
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
    // CaptureComponent gets this object with its content gone and its error set, while the file
    // name, kind and source flags stay as far as Load got.
    if (int err = Load(); err != 0) {
        // What a failed load read is never image content.
        content_.reset();
        SetLastError(err, GetLastOsError());
        updater_->Error().CaptureComponent(*this, driveIndex_);
    }
}

// A full header needs both marks; "QRNX" at 0x14 without the second one makes a short header.
// Because of the zero padding, an image under 0x18 bytes cannot match and counts as text.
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

    // A missing file falls through to the bound image, but one that exists and cannot be read ends
    // the load, so the bound image does not silently take its place.
    if (config->FilesFirst()) {
        switch (updater_->FwFiles().Read(fileName_, content_)) {
        case KvFwFiles::Result::kRead:
            fromFile_ = true;
            break;
        case KvFwFiles::Result::kNoFile:
            break;
        case KvFwFiles::Result::kUnreadable:
            return -12;
        case KvFwFiles::Result::kNoMemory:
            return -1;
        }
    }
    if (!fromFile_) {
        const ResourceModule& module = updater_->Resource()->Module();
        std::uint32_t id = FirmwareResourceId(fileName_);
        std::optional<ResourceBytes> bytes;
        // The exact language comes first, then its primary language, then the invariant one, and
        // the test on bytes keeps the first hit. 0x0409 is followed by 0x0009.
        for (unsigned language : {unsigned(language_), unsigned(PrimaryLanguage(language_)), kLanguageInvariant})
            if (!bytes)
                bytes = module.Find(kFirmwareResourceType, id, language);
        if (!bytes)
            return -11;
        fromResource_ = true;
        std::shared_ptr<KvFwBytes> copy = KvFwBytes::Make(bytes->size());
        if (!copy)
            return -1;
        std::copy(bytes->begin(), bytes->end(), copy->Data());
        content_ = std::move(copy);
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
    // Six values sit 4 bytes apart from base, the product version first. The last one ends at base
    // + 22, so a full header needs 86 bytes of content and a short one 46.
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
    // 0xFF is what gets compared if the lookup leaves the index untouched. The flags below are
    // stored low byte first, unlike the versions: 0x34 at 0x1A and 0x12 at 0x1B give 0x1234.
    std::uint8_t updaterIndex = 0xFF;
    updater_->Config()->FindUpdaterEntry(updaterIndex);
    // The flags sit in the header, which a full-header image always fills.
    if (driveIndex_ != updaterIndex)
        updater_->Config()->SetFirmwareHeaderFlags(static_cast<std::uint16_t>(header_[0x1A] | (header_[0x1B] << 8)));
}

// A label counts only at the very start of a line, and the search stops once both are found. Until
// then a repeated label overwrites the earlier value, and a label with no digits after it counts
// as found but leaves its version unchanged.
void CKvFwComponent::ParseTextVersions(std::span<const std::uint8_t> content, char lineEnd) {
    static constexpr std::string_view kProduct = "Product Version:";
    static constexpr std::string_view kComponent = "Component Version:";
    // The lines are those of a text file, which holds no zero byte: an
    // image without a header is not searched past its first one.
    content = content.first(static_cast<std::size_t>(std::find(content.begin(), content.end(), 0) - content.begin()));
    auto starts = [](std::span<const std::uint8_t> line, std::string_view label) {
        return line.size() >= label.size() && std::memcmp(line.data(), label.data(), label.size()) == 0;
    };
    bool product = false, component = false;
    std::size_t pos = 0;
    while (pos < content.size() && !(product && component)) {
        // Splitting a CR LF file at LF leaves a CR at the end of the line; parse_triple stops at
        // it.
        auto end = std::find(content.begin() + pos, content.end(), static_cast<std::uint8_t>(lineEnd));
        std::size_t next = static_cast<std::size_t>(end - content.begin());
        // Lines count up to 80 characters; the rest of a longer one is skipped.
        std::span<const std::uint8_t> line = content.subspan(pos, std::min<std::size_t>(next - pos, 80));
        pos = next + 1;
        if (starts(line, kProduct)) {
            parse_triple(std::string(line.begin() + kProduct.size(), line.end()), productVersion_);
            product = true;
        } else if (starts(line, kComponent)) {
            parse_triple(std::string(line.begin() + kComponent.size(), line.end()), componentVersion_);
            component = true;
        }
    }
    // State 2 means both labels were found, 1 only the product's, 0 only the component's and 3
    // neither. A binary header that parses also gives 2.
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
    std::span<const std::uint8_t> bytes = Bytes();
    // Testing offset first keeps the unsigned subtraction from wrapping. With 100 bytes, offset 96
    // and length 8, 4 bytes are copied and 4 become 0xFF.
    std::size_t available = offset < bytes.size() ? std::min(length, bytes.size() - offset) : 0;
    if (available)
        std::memcpy(out, bytes.data() + offset, available);
    std::memset(out + available, 0xFF, length - available);
}

}  // namespace hvx::updater
