#pragma once
// The main window's way to the per-model pages: the settings or profiles page
// of a page id (2 to 18). Both kinds are app_pageSettings, through which the
// window applies a recorder's settings block (apply_settings) and which it
// drives as any layout_Page.

#include "setup_tool/link/model_registry.h"
#include "setup_tool/pages/app_pageSettings.h"
#include "setup_tool/pages/model_page_context.h"

#include <memory>

namespace hvx::setup {

// Whether the page id belongs to a model's settings or profiles page.
bool is_model_page(page_id id);

// Builds the page with the settings or profiles descriptor its kind takes:
// hidden, disabled, every row on its default (no profile chosen). Null for
// the date and time page and the option page.
std::unique_ptr<app_pageSettings> create_model_page(page_id id, const model_page_context& context);

}  // namespace hvx::setup
