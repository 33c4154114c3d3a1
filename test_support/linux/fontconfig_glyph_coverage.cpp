/*
 * Merges the character sets of a list of fonts into one and looks up each decoded code point of a
 * text in it. Both factories fill a `characters` object through merge_fonts and then share it as
 * const data, so copies of a glyph_coverage use the same set. glyph_problem asks the set of all
 * listed fonts and turns what it lacks into one line.
 */
#include "test_support/glyph_coverage.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>

namespace hvx::testing {

// The union of the character sets of a list of fonts.
struct glyph_coverage::characters {
    FcCharSet* set = FcCharSetCreate();
    characters() = default;
    // A copy would hold the same pointer, and the set would be destroyed twice.
    characters(const characters&) = delete;
    characters& operator=(const characters&) = delete;
    ~characters() { FcCharSetDestroy(set); }
};

namespace {

// Adds the characters of every installed font that matches `pattern`.
void merge_fonts(FcCharSet* into, FcPattern* pattern) {
    FcInit();
    FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
    if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcCharSet* font_chars = nullptr;
            // font_chars still belongs to the listed pattern and goes with the font set, so it is
            // merged into `into` here and not destroyed.
            if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &font_chars) == FcResultMatch)
                FcCharSetMerge(into, font_chars, nullptr);
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
}

// Characters that draw nothing, so never as a box.
bool needs_no_glyph(char32_t c) {
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

}  // namespace

const glyph_coverage& glyph_coverage::installed() {
    // The fonts are listed once, on the first call; a font installed later in the run is not seen.
    static const glyph_coverage all = [] {
        auto chars = std::make_shared<characters>();
        // An empty pattern sets no condition, so every font matches.
        FcPattern* any = FcPatternCreate();
        merge_fonts(chars->set, any);
        FcPatternDestroy(any);
        return glyph_coverage(chars);
    }();
    return all;
}

glyph_coverage glyph_coverage::of_families(const std::vector<std::string>& families) {
    auto chars = std::make_shared<characters>();
    // A family that is not installed matches no font and adds nothing.
    for (const std::string& family : families) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        merge_fonts(chars->set, pattern);
        FcPatternDestroy(pattern);
    }
    return glyph_coverage(chars);
}

std::u32string glyph_coverage::missing(std::string_view utf8) const {
    std::u32string out;
    const auto* p = reinterpret_cast<const FcChar8*>(utf8.data());
    int left = int(utf8.size());
    while (left > 0) {
        FcChar32 c = 0;
        const int used = FcUtf8ToUcs4(p, &c, left);
        if (used <= 0) {
            // Moving on by one byte keeps the loop going after a bad sequence, where the decoder
            // gives no length.
            c = 0xFFFD;  // not UTF-8: shown as the replacement character
            p += 1;
            left -= 1;
        } else {
            p += used;
            left -= used;
        }
        if (!needs_no_glyph(c) && !FcCharSetHasChar(chars_->set, c) && out.find(char32_t(c)) == std::u32string::npos)
            out.push_back(char32_t(c));
    }
    return out;
}

std::string glyph_problem(std::string_view utf8) {
    const std::u32string missing = glyph_coverage::installed().missing(utf8);
    if (missing.empty())
        return {};
    std::string line = "no glyph for";
    for (char32_t c : missing) {
        char code[16];
        // At least four digits: 0x41 gives U+0041, 0x10FFFD gives U+10FFFD.
        std::snprintf(code, sizeof code, " U+%04X", unsigned(c));
        line += code;
    }
    return line;
}

}  // namespace hvx::testing
