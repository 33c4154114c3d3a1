/*
 * Turns numeric codes into display texts: error, sense and operation codes are mapped to string
 * ids, and every string id passes through LoadString, which looks it up in a language table and
 * completes a few texts with the title or the system error. Two languages are held side by side,
 * so that the window and the log can differ. A failed string load is recorded as this object's
 * last error and handed to the attached error holder. The configuration and the error holder are
 * both optional and are tested before each use; without them names and titles come out empty.
 */
#include "updater/app/kv_resource.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_error.h"
#include "updater/app/kv_error_maps.h"
#include "updater/app/kv_language.h"
#include "updater/app/kv_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace hvx::updater {

namespace {

constexpr int kStringNotLoaded = -28;
constexpr int kIdOsErrorPrefix = 3209;
constexpr int kIdUnknownError = 3159;
constexpr int kIdUnknownSense = 3621;
constexpr int kIdVersionPrefix = 3626;
constexpr std::uint16_t kPrimaryKorean = 0x12;

}  // namespace

// Both languages start out equal; they differ only after SetSelectedLanguage. The module is kept
// by reference, so it must outlive this object.
CKvResource::CKvResource(CKvConfigInfo* config, std::uint16_t userLanguage, const ResourceModule& module,
                         std::function<std::string(int)> osErrorText)
    : config_(config),
      module_(module),
      osErrorText_(std::move(osErrorText)),
      selectedLanguage_(userLanguage),
      userLanguage_(userLanguage) {}

std::optional<ResourceBytes> CKvResource::GetResource(int id, std::size_t maxSize) {
    auto bytes = module_.Find(kInfoResourceType, static_cast<std::uint32_t>(id), kLanguageInvariant);
    // An entry of exactly `maxSize` bytes passes; a larger one is reported as missing, not cut
    // short.
    if (!bytes || bytes->size() > maxSize)
        return std::nullopt;
    return bytes;
}

// Returns a pointer into the module's own string map, not a copy. `found` is written only on
// success, and a table value of 0 is skipped.
const std::string* CKvResource::Resolve(std::uint16_t language, int id, std::uint16_t* found) const {
    std::uint16_t tables[] = {TableLanguageFor(language, module_.StringLanguages()), kLangEnglish, 0x0409};
    // A table that lacks the text falls back to English, as a partial
    // translation should.
    for (std::uint16_t table : tables)
        if (const std::string* text = table ? module_.FindString(table, id) : nullptr) {
            if (found)
                *found = table;
            return text;
        }
    return nullptr;
}

std::string CKvResource::OsErrorText(int error) const {
    if (osErrorText_)
        return osErrorText_(error);
    // Without a callback the number is read as a C `errno` value.
    return std::strerror(error);
}

int CKvResource::LoadString(int id, std::string& text) { return LoadString(id, text, false); }

// On failure `text` keeps its former content, so callers that pass an empty string can tell a
// missing text by its emptiness.
int CKvResource::LoadString(int id, std::string& text, bool useSelectedLanguage) {
    std::uint16_t language = useSelectedLanguage ? selectedLanguage_ : userLanguage_;
    std::uint16_t foundIn = 0;
    const std::string* found = Resolve(language, id, &foundIn);
    if (!found) {
        // The last error is set before the holder captures this object.
        SetLastError(kStringNotLoaded, ENOENT);
        if (errorHolder_)
            errorHolder_->Capture(*this);
        return kStringNotLoaded;
    }
    text = *found;
    if (id == kIdOsErrorPrefix) {
        // String 3209 is only a prefix; the system error's text is appended here, so everyone
        // loading 3209 gets the complete sentence. Without a holder the text is that of error 0.
        text += OsErrorText(errorHolder_ ? errorHolder_->OsError() : 0);
    } else if (id == 3106 || id == 3107) {
        // Korean puts the title first. The order follows the language the
        // text came in, so a Korean window beside an English log reads right
        // in both.
        std::string title = GetTitle();
        // With text "Start" and title "T", a Korean table gives "T Start..." and any other table
        // "Start T...".
        bool korean = PrimaryLanguage(foundIn) == kPrimaryKorean;
        text = (korean ? title + " " + text : text + " " + title) + "...";
    }
    return 0;
}

int CKvResource::GetErrorText(int code, std::string& text, bool useSelectedLanguage) {
    text.clear();
    // The device lock's two outcomes come from the update road, past the
    // table of the program's own codes.
    if (code == kErrDeviceBusy || code == kErrOtherPlayer)
        return LoadString(code == kErrDeviceBusy ? 3660 : 3661, text, useSelectedLanguage);
    // The road's own outcomes, past the table of the program's own codes.
    if (code == kErrUnreadableFile || code == kErrUnsafeFolder || code == kErrLockUnusable)
        return LoadString(code == kErrUnreadableFile ? 3662 : code == kErrUnsafeFolder ? 3664 : 3665, text,
                          useSelectedLanguage);
    if (code == kErrNotUpdated)
        return LoadString(3670, text, useSelectedLanguage);
    // The result -62 cannot be mistaken for a LoadString result, which is 0 or -28, so
    // BuildErrorText can test for it.
    if (code > 0 || code < -61)
        return -62;
    auto id = ProgramErrorStringId(code);
    // A code inside the range but without a string of its own gets the unknown-error text and
    // still counts as success.
    return LoadString(id ? *id : kIdUnknownError, text, useSelectedLanguage);
}

// An unknown sense code returns -65 but still fills `text` with a general message. The text is in
// the user's language, not the selected one.
int CKvResource::GetSenseText(int code, std::string& text) {
    if (auto id = SenseStringId(code))
        return LoadString(*id, text);
    LoadString(kIdUnknownSense, text);
    return -65;
}

int CKvResource::FormatWithDriveName(int stringId, std::string& text, int driveIndex) {
    std::string format;
    if (int err = LoadString(stringId, format); err != 0)
        return err;
    // Stays empty without a configuration, in which case the placeholder simply vanishes from the
    // text.
    std::string name;
    if (config_)
        config_->DescriptionOf(driveIndex, name);
    text = FormatText(format, {name});
    return 0;
}

// Always returns 0: a code without a usable message falls back to the unknown-error text.
int CKvResource::BuildErrorText(int code, std::string& text, std::string& details, bool useSelectedLanguage) {
    text.clear();
    details.clear();
    auto message = [&](int c) {
        std::string out;
        // The empty test also catches a string that failed to load, since GetErrorText clears
        // `out` first.
        if (GetErrorText(c, out, useSelectedLanguage) == -62 || out.empty())
            LoadString(kIdUnknownError, out, useSelectedLanguage);
        return out;
    };
    auto string = [&](int id) {
        std::string out;
        LoadString(id, out, useSelectedLanguage);
        return out;
    };
    // Copied before any string is loaded, because a failing LoadString makes the same holder
    // capture a new error.
    std::string extra = errorHolder_ ? errorHolder_->ExtraText() : std::string();
    switch (code) {
    case -66:
        text = string(3630);
        details = string(kIdOsErrorPrefix);
        break;
    case -63:
        text = FormatText(string(4011), {extra});
        details = string(kIdOsErrorPrefix);
        break;
    // These codes pair their own message with the system error behind it, which LoadString appends
    // to 3209.
    case -59: case -49: case -48: case -47: case -46: case -45: case -44: case -41: case -37: case -28:
        text = message(code);
        details = string(kIdOsErrorPrefix);
        break;
    case -50:
        text = string(3630);
        details = message(code) + extra;
        break;
    // Here the system error is itself the main text, and the details stay empty.
    case -25:
        text = string(kIdOsErrorPrefix);
        break;
    case -23:
        text = message(code);
        details = string(3208) + extra;
        break;
    case -11: {
        std::string file;
        // The file name is found through the component index kept in the error holder; if either
        // object is absent, the "%s" is filled with nothing.
        if (config_ && errorHolder_)
            config_->FileNameOf(errorHolder_->ComponentIndex(), file);
        text = FormatText(string(3119), {file});
        break;
    }
    default:
        text = message(code);
        break;
    }
    return 0;
}

// Codes come in blocks of ten, one code per drive entry, plus single codes in a table. An unknown
// code leaves `text` empty and returns 0.
int CKvResource::OperationText(int code, std::string& text) {
    text.clear();
    std::uint8_t firstImage = 0;
    if (config_)
        config_->FindFirstImage(firstImage);
    // Codes 8 to 17 name drive entries 1 to 10: code 8 gives 8 - 7 = 1.
    if (code >= 8 && code <= 17)
        return FormatWithDriveName(3171, text, code - 7);
    if (code >= 19 && code <= 28)
        return FormatWithDriveName(3196, text, code - 18);
    // This block and the one at 41 count from the first image instead of entry 1: with
    // `firstImage` 2, code 33 names entry 2 + 33 - 30 = 5.
    if (code >= 30 && code <= 39)
        return FormatWithDriveName(3171, text, firstImage + code - 30);
    if (code >= 41 && code <= 50)
        return FormatWithDriveName(3196, text, firstImage + code - 41);
    // Consecutive string ids, 3184 for code 57 up to 3193 for code 66, so the strings must keep
    // this order.
    if (code >= 57 && code <= 66)
        return LoadString(3184 + code - 57, text);
    // Searched by code, so the order of the pairs is free; two codes may share a string, as 74 and
    // 77 do.
    static const std::pair<int, int> fixed[] = {
        {2, 3163},  {3, 3164},  {4, 3648},  {5, 3173},  {6, 3166},  {51, 3138}, {52, 3167}, {53, 3181},
        {54, 3182}, {55, 3183}, {67, 3194}, {68, 3165}, {69, 3172}, {70, 3218}, {71, 3168}, {72, 3169},
        {73, 3638}, {74, 3639}, {77, 3639}, {75, 3642}, {76, 3643}, {78, 3644}, {79, 3645}, {80, 3646}, {81, 3671},
    };
    for (auto [c, id] : fixed)
        if (c == code)
            return LoadString(id, text);
    return 0;
}

std::string CKvResource::GetVersionString() const {
    int parts[4] = {0, 0, 0, 0};
    if (config_)
        config_->VersionParts(parts);
    // Four ints of at most 11 characters, three dots and the terminator need 48 bytes, so the
    // result is never cut.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%03d", parts[0], parts[1], parts[2], parts[3]);
    return buffer;
}

std::string CKvResource::GetVersionLine() {
    std::string prefix;
    // The result is ignored: if the prefix is missing, the line is the bare version number.
    LoadString(kIdVersionPrefix, prefix);
    return prefix + GetVersionString();
}

std::string CKvResource::GetTitle() const {
    std::string title;
    if (config_)
        config_->Title(title);
    return title;
}

std::optional<std::vector<std::uint8_t>> CKvResource::GetDriverFile(int id) const {
    // Indexed by `id - 160`, so the order is tied to the resource ids: 163 gives index 3,
    // "qrnx3recx64.sys".
    static const char* const names[] = {"qrnx3rec.sys",    "qrnx3rec.inf",    "qrnx3rec.cat",
                                        "qrnx3recx64.sys", "qrnx3recx64.inf", "qrnx3recx64.cat"};
    if (id < 160 || id > 165)
        return std::nullopt;
    // Without a configuration the file is tried first too. A file that does not open is no error;
    // the bound resource is used instead.
    if (!config_ || config_->FilesFirst()) {
        std::ifstream file(names[id - 160], std::ios::binary);
        if (file) {
            std::vector<std::uint8_t> content((std::istreambuf_iterator<char>(file)), {});
            if (!file.bad())
                return content;
        }
    }
    if (auto bytes = module_.Find(kRecoveryResourceType, static_cast<std::uint32_t>(id), kLanguageInvariant))
        return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    return std::nullopt;
}

}  // namespace hvx::updater
