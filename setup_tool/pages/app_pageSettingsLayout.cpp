/*
 * Turns a layout table into a working settings page. The constructor builds one option_group per
 * row of the table, in table order, and later steps rely on that order to pair rows_ with the
 * table and with the choice lists. Loading a block turns its bytes into choices, selects them and
 * then refreshes the dependent controls; collecting goes the other way, from the selected indexes
 * to a block.
 */
#include "setup_tool/pages/app_pageSettingsLayout.h"

#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/pages/option_group_layout.h"

#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/intl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace hvx::setup {

// layout_ refers to the table and does not copy it, so the table must outlive the page. build()
// runs inside this constructor, where virtual calls such as title_x() do not reach an override in
// a class derived from this one.
app_pageSettingsLayout::app_pageSettingsLayout(const model_page_context& context, page_id index, layout_id layout)
    : app_pageSettings(context, index, settings_page_descriptor(), PAGE_KIND_SETTINGS),
      layout_(settings_layout_of(layout)) {
    build();
}

app_pageSettingsLayout::~app_pageSettingsLayout() = default;

void app_pageSettingsLayout::build() {
    wxWindow* area = panel();
    row_widths widths = settings_row_widths(content_scrolls());
    int top = 0;
    int previous_top = 0;
    for (const row_spec& spec : layout_.rows) {
        std::vector<std::unique_ptr<option_item>> options;
        for (const option_spec& option : spec.options) {
            wxWindow* extra = nullptr;
            if (option.extra == option_extra::edit_link) {
                // One pointer is kept, so a layout should hold at most one edit-link option; a
                // second would replace the first here and escape update_dependents().
                edit_link_ = create_edit_link();
                extra = edit_link_;
            } else if (option.extra == option_extra::car_shutdown_note) {
                extra = new wxStaticText(area, wxID_ANY, _("(Will stop record when\n      car-shutdown!!)"),
                                         wxDefaultPosition, wxDefaultSize, 0, "staticText");
            }
            wxString label = label_is_untranslated(option.label) ? wxString(option.label) : wxGetTranslation(option.label);
            options.push_back(std::make_unique<option_item>(label, option.value, extra));
        }
        auto group = std::make_unique<option_group>(wxGetTranslation(spec.title), title_font(), std::move(options),
                                                    spec.default_index);
        // lay_out() takes a row's top and returns the top for the next one. Keeping the old value
        // lets the last row's height be worked out after the loop.
        previous_top = top;
        top = group->lay_out(area, widths.limit, top, title_x(), option_x(), option_gap(), widths.separator);
        rows_.push_back(std::move(group));
    }
    // Rows start on their defaults; the link keeps its disabled look from create_edit_link() until
    // update_dependents() runs.
    for (const auto& row : rows_)
        row->select(row->default_index());
    finish_rows(rows_.empty() ? nullptr : rows_.back()->separator(), top);

    if (layout_.last_row_single_step) {
        // The wrapped last row is entered and left in one scroll step.
        int lines = (top - previous_top) / SETTINGS_LINE_HEIGHT;
        // The + 1 counts position 0 as well: a last position of 5 asks for 6 entries. The position
        // is read after finish_rows() has set the content height.
        scroll_step_table table = make_step_table(panel()->last_position() + 1);
        span_last_row(table, lines);
        panel()->set_step_table(std::move(table));
    }
}

// Entry i belongs to row i of the table, because build() adds the groups in that order.
row_choices app_pageSettingsLayout::current_choices() const {
    row_choices choices;
    for (const auto& row : rows_)
        choices.push_back(row->selected_index());
    return choices;
}

void app_pageSettingsLayout::update_dependents() {
    dependent_state state = dependents_for(layout_, current_choices());
    // The dependent row is an index into the table's rows and serves unchanged as an index into
    // rows_.
    if (layout_.disabling)
        rows_[static_cast<std::size_t>(layout_.disabling->dependent_row)]->enable_choices(state.dependent_row_enabled);
    if (edit_link_ != nullptr)
        set_link_usable(edit_link_, state.edit_link_enabled);
}

void app_pageSettingsLayout::collect_settings(settings_block& block) const {
    // Replaces the whole block, so nothing the caller stored in it before survives.
    block = collect_block(layout_, current_choices());
}

void app_pageSettingsLayout::apply_settings(const settings_block& block) {
    // The list must hold at least one choice per row, as the loop reads it by row index without
    // checking its size.
    row_choices choices = choices_for_block(layout_, block);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->select(choices[i]);
    // Comes last because it reads back the selections just made.
    update_dependents();
}

}  // namespace hvx::setup
