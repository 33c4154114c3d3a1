/*
 * Compares the language table with literal rows, so a changed order, text or transform shows up as
 * a failure, and checks that indexes outside the table fall back to English.
 */
#include "launcher/install_language.h"

#include <gtest/gtest.h>

namespace hvx::launcher {
namespace {

TEST(InstallLanguage, ListOrderTextsAndTransformArguments) {
    struct row {
        const char* choice;
        const char* status;
        const char* argument;
    };
    const row expected[] = {
        {"English", "Installation in progress...", ""},
        {"繁體中文", "安裝進行中...", "TRANSFORMS=\":zh-tw.mst\""},
        {"简体中文", "安装进行中...", "TRANSFORMS=\":zh-cn.mst\""},
        {"Deutsch", "laufende Installation...", "TRANSFORMS=\":de-de.mst\""},
        {"Français", "installation en cours...", "TRANSFORMS=\":fr-fr.mst\""},
    };
    const auto& languages = install_languages();
    // The expected rows must grow along with LANGUAGE_COUNT, since the loop indexes them by it.
    for (int i = 0; i < LANGUAGE_COUNT; ++i) {
        SCOPED_TRACE(i);
        const auto& language = language_for_selection(i);
        // Comparing addresses shows that the lookup returns the table's own row and not an equal
        // copy.
        EXPECT_EQ(&language, &languages[static_cast<std::size_t>(i)]);
        EXPECT_EQ(language.choice, expected[i].choice);
        EXPECT_EQ(language.status_text, expected[i].status);
        EXPECT_EQ(transform_argument(language), expected[i].argument);
        // The argument is the appended text without its separating blank.
        if (i > 0)
            EXPECT_EQ(" " + transform_argument(language), language.appended_text);
        else
            EXPECT_TRUE(language.appended_text.empty());
    }
}

TEST(InstallLanguage, NoSelectionOrUnknownIndexMeansEnglish) {
    // Covers both edges: -1 lies just below the first row, and LANGUAGE_COUNT, which is 5, just
    // past the last row at 4.
    for (int index : {-1, LANGUAGE_COUNT, 99}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(language_for_selection(index).choice, "English");
        EXPECT_EQ(transform_argument(language_for_selection(index)), "");
    }
}

}  // namespace
}  // namespace hvx::launcher
