/*
 * Turns a page id into a newly built settings or profiles page for one recorder model. The two
 * functions share one id range: is_model_page tests it by position, create_model_page by naming
 * each id. A new page therefore needs an enumerator inside that range and a case in the switch;
 * without the case, is_model_page says yes while creation yields null.
 */
#include "setup_tool/pages/model_pages.h"

#include "setup_tool/pages/app_pageProfilesModels.h"
#include "setup_tool/pages/app_pageSettingsModels.h"

namespace hvx::setup {

// Relies on the enumerators' order: PAGE_SETTINGS_R41 must stay the first model page, and
// PAGE_COUNT must directly follow the last.
bool is_model_page(page_id id) { return id >= PAGE_SETTINGS_R41 && id < PAGE_COUNT; }

std::unique_ptr<app_pageSettings> create_model_page(page_id id, const model_page_context& context) {
    switch (id) {
    case PAGE_SETTINGS_R41: return std::make_unique<app_pageSettingsR41>(context);
    case PAGE_PROFILES_R41: return std::make_unique<app_pageProfilesR41>(context);
    case PAGE_SETTINGS_R42: return std::make_unique<app_pageSettingsR42>(context);
    case PAGE_PROFILES_R42: return std::make_unique<app_pageProfilesR42>(context);
    case PAGE_SETTINGS_HVX21: return std::make_unique<app_pageSettingsHVX21>(context);
    case PAGE_SETTINGS_RVT71: return std::make_unique<app_pageSettingsRVT71>(context);
    case PAGE_PROFILES_RVT71: return std::make_unique<app_pageProfilesRVT71>(context);
    case PAGE_SETTINGS_KD6530: return std::make_unique<app_pageSettingsKD6530>(context);
    case PAGE_PROFILES_KD6530: return std::make_unique<app_pageProfilesKD6530>(context);
    case PAGE_SETTINGS_R45: return std::make_unique<app_pageSettingsR45>(context);
    case PAGE_PROFILES_R45: return std::make_unique<app_pageProfilesR45>(context);
    case PAGE_SETTINGS_RWN22: return std::make_unique<app_pageSettingsRWN22>(context);
    case PAGE_SETTINGS_R42QS: return std::make_unique<app_pageSettingsR42QS>(context);
    case PAGE_PROFILES_R42QS: return std::make_unique<app_pageProfilesR42QS>(context);
    case PAGE_SETTINGS_KD6710: return std::make_unique<app_pageSettingsKD6710>(context);
    case PAGE_PROFILES_KD6710: return std::make_unique<app_pageProfilesKD6710>(context);
    case PAGE_SETTINGS_HVX23: return std::make_unique<app_pageSettingsHVX23>(context);
    // Callers must test for null, since ids outside the model range end here.
    default: return nullptr;
    }
}

}  // namespace hvx::setup
