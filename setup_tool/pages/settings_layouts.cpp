/*
 * Translates between a settings block and one choice index per row, as a layout describes them. A
 * received block becomes choices through choices_for_block(); the choices then feed
 * dependents_for() and collect_block(). The way back need not give the same block: a byte that no
 * option has turns into the default choice, and the default's value is sent in its place.
 */
#include "setup_tool/pages/settings_layouts.h"

#include <algorithm>

namespace hvx::setup {

settings_block unset_block() {
    settings_block block;
    block.fill(0xFF);
    return block;
}

bool label_is_untranslated(std::string_view label) {
    // The empty case is tested separately because all_of is true for an empty range.
    return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int choice_for_byte(const row_spec& row, std::uint8_t byte) {
    for (std::size_t i = 0; i < row.options.size(); ++i)
        if (row.options[i].value == byte)
            return static_cast<int>(i);
    return row.default_index;
}

std::uint8_t value_of_choice(const row_spec& row, int choice) {
    if (choice < 0 || choice >= static_cast<int>(row.options.size()))
        choice = row.default_index;
    return row.options[static_cast<std::size_t>(choice)].value;
}

row_choices default_choices(const settings_layout& layout) {
    row_choices choices;
    for (const row_spec& row : layout.rows)
        choices.push_back(row.default_index);
    return choices;
}

row_choices choices_for_block(const settings_layout& layout, const settings_block& block) {
    row_choices choices;
    // A row's byte must lie within 0 to 47; the index is not checked here.
    for (const row_spec& row : layout.rows)
        choices.push_back(choice_for_byte(row, block[static_cast<std::size_t>(row.byte)]));
    return choices;
}

settings_block collect_block(const settings_layout& layout, const row_choices& choices) {
    settings_block block = unset_block();
    for (std::size_t i = 0; i < layout.rows.size(); ++i) {
        const row_spec& row = layout.rows[i];
        // Missing entries count as the row's default, and surplus ones are ignored.
        int choice = i < choices.size() ? choices[i] : row.default_index;
        block[static_cast<std::size_t>(row.byte)] = value_of_choice(row, choice);
    }
    // Written after the rows, so a fixed value wins over a row with the same byte.
    for (const fixed_byte& fixed : layout.fixed)
        block[static_cast<std::size_t>(fixed.byte)] = fixed.value;
    return block;
}

std::optional<option_ref> edit_link_option(const settings_layout& layout) {
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        const auto& opts = layout.rows[r].options;
        for (std::size_t o = 0; o < opts.size(); ++o)
            if (opts[o].extra == option_extra::edit_link)
                return option_ref{static_cast<int>(r), static_cast<int>(o)};
    }
    return std::nullopt;
}

dependent_state dependents_for(const settings_layout& layout, const row_choices& choices) {
    // A row without a choice gives -1, which equals no option index: the link stays disabled and
    // the dependent row usable.
    auto chosen = [&](int row) { return row >= 0 && row < static_cast<int>(choices.size()) ? choices[row] : -1; };
    dependent_state state;
    if (layout.disabling)
        state.dependent_row_enabled = chosen(layout.disabling->trigger_row) != layout.disabling->disabling_option;
    if (auto link = edit_link_option(layout))
        state.edit_link_enabled = chosen(link->row) == link->option;
    return state;
}

}  // namespace hvx::setup
