#pragma once
// The settings pages' layouts as data: which rows a model's page shows, the
// choices of each row with the byte value each stores, the row's default, the
// bytes the page always sends with fixed values, and the controls that depend
// on other rows. The block logic here (apply, collect, dependents) works on
// choice indices only, so it runs without any window.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace hvx::setup {

inline constexpr std::size_t SETTINGS_BLOCK_SIZE = 48;
using settings_block = std::array<std::uint8_t, SETTINGS_BLOCK_SIZE>;

// A block with every byte 0xFF: "not set by this page".
settings_block unset_block();

// What sits right of an option's label, inside its row.
enum class option_extra : std::uint8_t {
    none,
    edit_link,        // the "Edit..." link of the schedule
    car_shutdown_note,  // the static warning beside R41's car-startup option
};

struct option_spec {
    const char* label;  // catalog key; plain numbers are shown untranslated
    std::uint8_t value;
    option_extra extra = option_extra::none;
};

struct row_spec {
    const char* title;  // catalog key
    int byte;           // settings byte the row reads and writes
    std::vector<option_spec> options;
    int default_index;
};

struct fixed_byte {
    int byte;
    std::uint8_t value;
};

// While `trigger_row` has `disabling_option` chosen, the radio buttons of
// `dependent_row` cannot be used (their selection stays and is still sent).
struct disabling_rule {
    int trigger_row;
    int disabling_option;
    int dependent_row;
};

enum class layout_id : std::uint8_t { A, B, C, D, E, F, G };

struct settings_layout {
    layout_id id;
    std::vector<row_spec> rows;
    std::vector<fixed_byte> fixed;
    std::optional<disabling_rule> disabling;
    // The last row wraps over several lines and is scrolled as one step.
    bool last_row_single_step = false;
};

const settings_layout& settings_layout_of(layout_id id);

// A label made of digits only ("10", "5") is shown as it stands.
bool label_is_untranslated(std::string_view label);

// The option a byte selects: the first whose value equals it, else the default.
int choice_for_byte(const row_spec& row, std::uint8_t byte);
// The value a choice stores; an index outside the row stores the default's.
std::uint8_t value_of_choice(const row_spec& row, int choice);

// One choice index per row, in row order.
using row_choices = std::vector<int>;

row_choices default_choices(const settings_layout& layout);
row_choices choices_for_block(const settings_layout& layout, const settings_block& block);
// Every byte 0xFF, then each row's value, then the fixed bytes.
settings_block collect_block(const settings_layout& layout, const row_choices& choices);

// The row and option carrying the schedule's "Edit..." link, if the layout has one.
struct option_ref {
    int row;
    int option;
};
std::optional<option_ref> edit_link_option(const settings_layout& layout);

struct dependent_state {
    bool dependent_row_enabled = true;  // rows without a disabling rule stay usable
    bool edit_link_enabled = false;
};
dependent_state dependents_for(const settings_layout& layout, const row_choices& choices);

}  // namespace hvx::setup
