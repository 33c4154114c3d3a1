/*
 * Holds the language table in one function-local static, so the references handed out stay valid
 * while the launcher runs.
 */
#include "launcher/install_language.h"

namespace hvx::launcher {

const std::array<install_language, LANGUAGE_COUNT>& install_languages() {
    static const std::array<install_language, LANGUAGE_COUNT> languages{{
        {"English", ENGLISH_STATUS_TEXT, ""},
        {"繁體中文", "安裝進行中...", " TRANSFORMS=\":zh-tw.mst\""},
        {"简体中文", "安装进行中...", " TRANSFORMS=\":zh-cn.mst\""},
        {"Deutsch", "laufende Installation...", " TRANSFORMS=\":de-de.mst\""},
        {"Français", "installation en cours...", " TRANSFORMS=\":fr-fr.mst\""},
    }};
    return languages;
}

const install_language& language_for_selection(int index) {
    const auto& languages = install_languages();
    // Tested before the cast below, which would turn -1 (nothing selected) into a huge index.
    if (index < 0 || index >= LANGUAGE_COUNT)
        return languages[0];
    return languages[static_cast<std::size_t>(index)];
}

std::string transform_argument(const install_language& language) {
    std::string_view text = language.appended_text;
    // Drops one blank and keeps the quotes: the German row gives TRANSFORMS=":de-de.mst", quotes
    // included.
    if (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return std::string(text);
}

}  // namespace hvx::launcher
