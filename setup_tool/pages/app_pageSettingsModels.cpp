/*
 * Gives each model's settings page its page id and its layout, and leaves the rest to
 * app_pageSettingsLayout, whose constructor builds the rows. Page ids differ from model to model
 * while layout ids may repeat, so editing a shared layout's table changes the page of each model
 * that names it.
 */
#include "setup_tool/pages/app_pageSettingsModels.h"

namespace hvx::setup {

app_pageSettingsHVX21::app_pageSettingsHVX21(const model_page_context& context)
    : app_pageSettingsLayout(context, PAGE_SETTINGS_HVX21, layout_id::A) {}

app_pageSettingsRWN22::app_pageSettingsRWN22(const model_page_context& context)
    : app_pageSettingsLayout(context, PAGE_SETTINGS_RWN22, layout_id::B) {}

app_pageSettingsHVX23::app_pageSettingsHVX23(const model_page_context& context)
    : app_pageSettingsLayout(context, PAGE_SETTINGS_HVX23, layout_id::C) {}

app_pageSettingsR41::app_pageSettingsR41(const model_page_context& context)
    : app_pageSettingsLayout(context, PAGE_SETTINGS_R41, layout_id::D) {}

app_pageSettingsRVT71::app_pageSettingsRVT71(const model_page_context& context)
    : app_pageSettingsLayout(context, PAGE_SETTINGS_RVT71, layout_id::E) {}

app_pageSettingsKD6710::app_pageSettingsKD6710(const model_page_context& context)
    : app_pageSettingsLayout(context, PAGE_SETTINGS_KD6710, layout_id::F) {}

app_pageSettingsR45::app_pageSettingsR45(const model_page_context& context)
    : app_pageSettingsLayout(context, PAGE_SETTINGS_R45, layout_id::F) {}

// The rows are already built when this constructor's body starts, so an override of title_x() or
// option_x() added to a model class would come too late for build().
app_pageSettingsKD6530::app_pageSettingsKD6530(const model_page_context& context)
    : app_pageSettingsLayout(context, PAGE_SETTINGS_KD6530, layout_id::G) {}

app_pageSettingsR42::app_pageSettingsR42(const model_page_context& context)
    : app_pageSettingsLayout(context, PAGE_SETTINGS_R42, layout_id::G) {}

app_pageSettingsR42QS::app_pageSettingsR42QS(const model_page_context& context)
    : app_pageSettingsLayout(context, PAGE_SETTINGS_R42QS, layout_id::G) {}

}  // namespace hvx::setup
