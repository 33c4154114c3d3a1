/*
 * Binds each profiles page class to one model by handing app_pageProfiles a page id and a profile
 * set id. Construction goes straight to that base, and the classes add no state or overrides here.
 * The two ids must name the same model, since nothing in these constructors checks that they
 * match. The context is passed through untouched.
 */
#include "setup_tool/pages/app_pageProfilesModels.h"

namespace hvx::setup {

app_pageProfilesKD6530::app_pageProfilesKD6530(const model_page_context& context)
    : app_pageProfiles(context, PAGE_PROFILES_KD6530, profile_set_id::KD6530) {}

app_pageProfilesKD6710::app_pageProfilesKD6710(const model_page_context& context)
    : app_pageProfiles(context, PAGE_PROFILES_KD6710, profile_set_id::KD6710) {}

app_pageProfilesR42::app_pageProfilesR42(const model_page_context& context)
    : app_pageProfiles(context, PAGE_PROFILES_R42, profile_set_id::R42) {}

app_pageProfilesR45::app_pageProfilesR45(const model_page_context& context)
    : app_pageProfiles(context, PAGE_PROFILES_R45, profile_set_id::R45) {}

app_pageProfilesR42QS::app_pageProfilesR42QS(const model_page_context& context)
    : app_pageProfiles(context, PAGE_PROFILES_R42QS, profile_set_id::R42QS) {}

app_pageProfilesRVT71::app_pageProfilesRVT71(const model_page_context& context)
    : app_pageProfiles(context, PAGE_PROFILES_RVT71, profile_set_id::RVT71) {}

app_pageProfilesR41::app_pageProfilesR41(const model_page_context& context)
    : app_pageProfiles(context, PAGE_PROFILES_R41, profile_set_id::R41) {}

}  // namespace hvx::setup
