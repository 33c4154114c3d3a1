// The glyph check against the installed fonts and against a plain desktop's
// (DejaVu only): which characters of the kit's scripts draw as boxes where.

#include "test_support/glyph_coverage.h"

#include <gtest/gtest.h>

namespace hvx::testing {
namespace {

struct script_case {
    const char* name;
    const char* text;
    bool on_plain_desktop;  // DejaVu alone has every glyph
};

const script_case SCRIPTS[] = {
    {"English", "Sync Settings to DVR", true},
    {"German and French", "Einstellungen übernehmen, Équipe à l'écran, Straße", true},
    {"Simplified Chinese", "简体中文 设置已保存", false},
    {"Traditional Chinese", "繁體中文 設定已儲存", false},
    {"Japanese", "ファームウェアの更新", false},
    {"Korean", "펌웨어 업데이트", false},
};

TEST(GlyphCoverage, KitScriptsAgainstInstalledFontsAndAPlainDesktop) {
    const glyph_coverage plain = glyph_coverage::of_families({"DejaVu Sans"});
    for (const script_case& c : SCRIPTS) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(glyph_coverage::installed().missing(c.text), U"");
        EXPECT_EQ(glyph_problem(c.text), "");
        EXPECT_EQ(plain.missing(c.text).empty(), c.on_plain_desktop);
    }
    // Each missing character once, in order; spaces and line breaks need no glyph.
    EXPECT_EQ(plain.missing("한 한\n국\t한"), U"한국");
}

TEST(GlyphCoverage, CharacterNoFontHasIsNamed) {
    EXPECT_EQ(glyph_problem("Start \xF4\x8F\xBF\xBD end \xF4\x8F\xBF\xBC"), "no glyph for U+10FFFD U+10FFFC");
}

}  // namespace
}  // namespace hvx::testing
