/*
 * Matches a language id to one of the available string tables, going from the exact id to looser
 * matches. NativeLanguageName runs the same search over kLanguages, so the name it returns is that
 * of the table chosen from the full list.
 */
#include "updater/app/kv_language.h"

#include <algorithm>

namespace hvx::updater {

namespace {

constexpr std::uint16_t kPrimaryChinese = 0x04;
constexpr std::uint16_t kChineseTraditional = 0x0404, kChineseSimplified = 0x0804;

constexpr UpdaterLanguage kLanguages[] = {
    {0x0009, "English"},  {0x000A, "Español"},  {0x0404, "繁體中文"}, {0x0407, "Deutsch"}, {0x040C, "Français"},
    {0x0410, "Italiano"}, {0x0411, "日本語"}, {0x0412, "한국어"},   {0x0804, "简体中文"},
};

// Chinese sub-languages by script: PRC (2) and Singapore (4) write
// Simplified characters; Taiwan (1), Hong Kong (3) and Macau (5) Traditional.
std::uint16_t ChineseScriptTable(std::uint16_t language) {
    // The sub-language is the part above the low 10 bits: 0x0C04 gives 3, Traditional, and 0x1004
    // gives 4, Simplified. Plain 0x0004 gives 0 and falls to Traditional.
    unsigned sub = language >> 10;
    return sub == 2 || sub == 4 ? kChineseSimplified : kChineseTraditional;
}

}  // namespace

std::span<const UpdaterLanguage> UpdaterLanguages() { return kLanguages; }

std::string NativeLanguageName(std::uint16_t language) {
    std::vector<unsigned> ids;
    for (const auto& l : kLanguages)
        ids.push_back(l.id);
    std::uint16_t table = TableLanguageFor(language, ids);
    for (const auto& l : kLanguages)
        if (l.id == table)
            return l.nativeName;
    return {};
}

std::uint16_t TableLanguageFor(std::uint16_t language, const std::vector<unsigned>& available) {
    auto has = [&](unsigned id) { return std::find(available.begin(), available.end(), id) != available.end(); };
    if (has(language))
        return language;
    std::uint16_t primary = PrimaryLanguage(language);
    if (has(primary))
        return primary;
    // This must come before the loop below, which would hand 0x1004 the Traditional table 0x0404
    // if that one is listed first.
    if (primary == kPrimaryChinese && has(ChineseScriptTable(language)))
        return ChineseScriptTable(language);
    // 0x0C07 is matched here to 0x0407, as both have the primary language 0x07.
    for (unsigned other : available)
        if (PrimaryLanguage(static_cast<std::uint16_t>(other)) == primary)
            return static_cast<std::uint16_t>(other);
    return 0;
}

}  // namespace hvx::updater
