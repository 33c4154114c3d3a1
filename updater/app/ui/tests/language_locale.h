#pragma once
// The user's language as KvUpdaterApp reads it on Linux (LANG, with LC_ALL
// and LC_MESSAGES unset for the scope), and the nine locales with the string
// table each must reach.

#include "platform/updater_services.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace hvx::updater::testing {

class UserLocale {
public:
    explicit UserLocale(const char* lang) {
        for (const char* var : kVars) {
            const char* value = std::getenv(var);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(var);
        }
        ::setenv("LANG", lang, 1);
    }
    ~UserLocale() {
        for (std::size_t i = 0; i < std::size(kVars); ++i) {
            if (saved_[i])
                ::setenv(kVars[i], saved_[i]->c_str(), 1);
            else
                ::unsetenv(kVars[i]);
        }
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
    // The language the Linux backend reads from the environment.
    std::uint16_t Language() const { return platform::make_linux_updater_services()->user_default_language(); }

private:
    static constexpr const char* kVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

struct Locale {
    const char* lang;
    std::uint16_t table;  // the string table that must answer
};

inline constexpr Locale kLocales[] = {
    {"en_US.UTF-8", 0x0009}, {"es_ES.UTF-8", 0x000A}, {"zh_TW.UTF-8", 0x0404},
    {"de_DE.UTF-8", 0x0407}, {"fr_FR.UTF-8", 0x040C}, {"it_IT.UTF-8", 0x0410},
    {"ja_JP.UTF-8", 0x0411}, {"ko_KR.UTF-8", 0x0412}, {"zh_CN.UTF-8", 0x0804},
};

}  // namespace hvx::updater::testing
