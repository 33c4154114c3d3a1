#pragma once
// The fixed table of recorder models: identifier, banner name, the two pages
// the Settings tab can show, and the schedule kind each model keeps.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hvx::setup {

enum settings_mode : int { SETTINGS_MODE_EXPRESS = 0, SETTINGS_MODE_CUSTOM = 1 };

// Page ids of the main window, in build order.
enum page_id : std::uint8_t {
    PAGE_TIME = 0,
    PAGE_OPTION = 1,
    PAGE_SETTINGS_R41 = 2,
    PAGE_PROFILES_R41 = 3,
    PAGE_SETTINGS_R42 = 4,
    PAGE_PROFILES_R42 = 5,
    PAGE_SETTINGS_HVX21 = 6,
    PAGE_SETTINGS_RVT71 = 7,
    PAGE_PROFILES_RVT71 = 8,
    PAGE_SETTINGS_KD6530 = 9,
    PAGE_PROFILES_KD6530 = 10,
    PAGE_SETTINGS_R45 = 11,
    PAGE_PROFILES_R45 = 12,
    PAGE_SETTINGS_RWN22 = 13,
    PAGE_SETTINGS_R42QS = 14,
    PAGE_PROFILES_R42QS = 15,
    PAGE_SETTINGS_KD6710 = 16,
    PAGE_PROFILES_KD6710 = 17,
    PAGE_SETTINGS_HVX23 = 18,
    PAGE_COUNT = 19,
};

enum page_kind : std::uint8_t { PAGE_KIND_PROFILES = 0, PAGE_KIND_SETTINGS = 1, PAGE_KIND_OPTION = 2, PAGE_KIND_TIME = 3 };
enum page_tab : std::uint8_t { TAB_DATE_TIME = 0, TAB_OPTION = 1, TAB_SETTINGS = 2 };

// 0: no schedule; 2: 3-hour slots in one chunk; 3: 1-hour slots in three chunks.
enum schedule_kind : int { SCHEDULE_NONE = 0, SCHEDULE_3_HOUR = 2, SCHEDULE_1_HOUR = 3 };

struct model_row {
    std::wstring_view identifier;
    std::wstring_view display_name;
    page_id express_page;
    page_id custom_page;
};

inline constexpr int MODEL_COUNT = 9;
inline constexpr int DEFAULT_MODEL_TYPE = 2;

const std::array<model_row, MODEL_COUNT>& model_rows();

// First row whose identifier matches exactly; DEFAULT_MODEL_TYPE otherwise.
int model_type_from_identifier(std::wstring_view identifier);
// The identifier bytes of an info page (zero-terminated from page byte 1), as text.
std::wstring identifier_from_info_bytes(const std::uint8_t* bytes, std::size_t max_length);

// The page the Settings tab shows. Any mode other than Custom is Express.
page_id settings_tab_page(int model_type, int mode);
std::wstring_view display_name(int model_type);
schedule_kind schedule_kind_of(int model_type);
// Whether the model's schedule offers the PIR trigger.
bool schedule_offers_pir(int model_type);

page_kind kind_of_page(page_id page);
page_tab tab_of_page(page_id page);

// A stored settings mode as the program uses it: 1 stays Custom, anything
// else (including out-of-range numbers) is Express.
int normalise_settings_mode(std::uint32_t stored);

}  // namespace hvx::setup
