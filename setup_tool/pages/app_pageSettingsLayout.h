#pragma once
// A settings page built from one of the settings layouts (settings_layouts.h):
// its rows, choices, defaults, fixed bytes and dependent controls all come
// from the table, so every model's page is this class with its layout.

#include "setup_tool/pages/app_pageSettings.h"
#include "setup_tool/pages/option_group.h"

#include <memory>
#include <vector>

namespace hvx::setup {

class app_pageSettingsLayout : public app_pageSettings {
public:
    app_pageSettingsLayout(const model_page_context& context, page_id index, layout_id layout);
    ~app_pageSettingsLayout() override;

    // Greys out the rows and the "Edit..." link that the current choices rule out.
    void update_dependents() override;
    // Each row's value in its byte, then the layout's fixed bytes; 0xFF elsewhere.
    void collect_settings(settings_block& block) const override;
    // Each row selects the option storing its byte (or its default); the
    // fixed bytes are not read.
    void apply_settings(const settings_block& block) override;

    const settings_layout& layout() const { return layout_; }
    const std::vector<std::unique_ptr<option_group>>& rows() const { return rows_; }
    // Null on layouts without a schedule option.
    wxGenericHyperlinkCtrl* edit_link() const { return edit_link_; }
    // The selected option of every row (-1 where none is).
    row_choices current_choices() const;

private:
    void build();

    const settings_layout& layout_;
    std::vector<std::unique_ptr<option_group>> rows_;
    wxGenericHyperlinkCtrl* edit_link_ = nullptr;
};

}  // namespace hvx::setup
