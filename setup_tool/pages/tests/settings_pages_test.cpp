// Every model's settings page with real controls: built on its defaults,
// applying a recorder block and collecting it again, the dependent controls,
// and the row layout where a row wraps.

#include "settings_page_frame.h"

#include "setup_tool/pages/app_pageSettingsLayout.h"

#include <wx/intl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace hvx::setup::testing {
namespace {

// Pairs a page with the layout it is expected to use, so a page built from the wrong table fails
// against the rows and bytes of the right one.
struct settings_page_case {
    page_id id;
    layout_id layout;
};

// GoogleTest finds this through the parameter's namespace and prints the page number; without it a
// failure would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const settings_page_case& c) { return out << "page " << int(c.id); }

// The ten pages cover all seven layouts: F serves two models and G three, the others one each.
const settings_page_case SETTINGS_PAGES[] = {
    {PAGE_SETTINGS_HVX21, layout_id::A}, {PAGE_SETTINGS_RWN22, layout_id::B},  {PAGE_SETTINGS_HVX23, layout_id::C},
    {PAGE_SETTINGS_R41, layout_id::D},   {PAGE_SETTINGS_RVT71, layout_id::E},  {PAGE_SETTINGS_KD6710, layout_id::F},
    {PAGE_SETTINGS_R45, layout_id::F},   {PAGE_SETTINGS_KD6530, layout_id::G}, {PAGE_SETTINGS_R42, layout_id::G},
    {PAGE_SETTINGS_R42QS, layout_id::G},
};

settings_block filled(std::uint8_t value) {
    settings_block block;
    block.fill(value);
    return block;
}

// Each row on the option `shift` places right of its default, so every row
// moves away from what the page showed before.
settings_block shifted_choices(const settings_layout& layout, int shift, std::uint8_t rest) {
    // Bytes without a row keep the filler, which lets a caller plant values there that the page
    // must not send back.
    settings_block block = filled(rest);
    for (const row_spec& row : layout.rows) {
        std::size_t n = row.options.size();
        // The index wraps round: with three options and default 2, a shift of 1 gives 3 % 3 = 0. A
        // row of two options is back on its default at a shift of 2. The sum is taken as unsigned,
        // so it must not be negative.
        block[static_cast<std::size_t>(row.byte)] = row.options[(row.default_index + shift) % n].value;
    }
    return block;
}

// The parameter comes in through WithParamInterface because page_frame is already a GoogleTest
// fixture; TestWithParam would bring in a second Test base.
class SettingsPage : public page_frame, public ::testing::WithParamInterface<settings_page_case> {
protected:
    app_pageSettingsLayout& page() const { return static_cast<app_pageSettingsLayout&>(*page_); }
};

TEST_P(SettingsPage, IsBuiltHiddenAndDisabledOnEveryRowsDefault) {
    // Created directly instead of through show(), which would connect and activate the page and so
    // hide the state it starts in.
    page_ = create_model_page(GetParam().id, context());
    ASSERT_NE(page_, nullptr);
    const settings_layout& layout = settings_layout_of(GetParam().layout);
    EXPECT_EQ(page_->page_kind(), PAGE_KIND_SETTINGS);
    EXPECT_EQ(page_->page_index(), GetParam().id);
    EXPECT_FALSE(panel()->IsShown());
    EXPECT_FALSE(panel()->IsEnabled());
    EXPECT_EQ(panel()->step(), 48);
    EXPECT_EQ(page_->sync_caption(), "Sync Settings to DVR");
    EXPECT_EQ(page_->done_text(), "Settings Saved");
    EXPECT_EQ(page_->not_synced_text(), "Settings Not Sync");
    EXPECT_EQ(panel()->GetBackgroundColour(), wxColour(255, 255, 255));
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(page().rows().size(), layout.rows.size());
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        const option_group& row = *page().rows()[r];
        EXPECT_EQ(row.selected_index(), layout.rows[r].default_index) << "row " << r;
        for (std::size_t o = 0; o < row.option_count(); ++o) {
            wxRadioButton* radio = row.option(o).radio_button();
            // All radio buttons share this id, so the id of an event does not tell which row or
            // option was clicked.
            EXPECT_EQ(radio->GetId(), ID_SETTINGS_RADIO);
            EXPECT_EQ(radio->GetName(), "radioButton");
            // In wxWidgets this flag starts a new group. Only the first option may carry it:
            // without it the row would join the group above, and on a later option it would split
            // the row in two.
            EXPECT_EQ(radio->HasFlag(wxRB_GROUP), o == 0) << "row " << r << " option " << o;
        }
        EXPECT_EQ(row.separator()->IsShown(), r + 1 < layout.rows.size()) << "only the last separator is hidden";
        // The theme's font may be larger than the one the columns were drawn
        // for: the title still ends before the options begin.
        EXPECT_LT(row.title_text()->GetRect().GetRight(), row.option(0).radio_button()->GetPosition().x)
            << "row " << r;
    }
    // Ties the controls to the tables: reading the untouched page must give the same block as the
    // layout's defaults do without a window.
    EXPECT_EQ(collected(), collect_block(layout, default_choices(layout)));
}

TEST_P(SettingsPage, AppliedBlocksCollectAsTheLayoutSays) {
    show(GetParam().id);
    const settings_layout& layout = settings_layout_of(GetParam().layout);
    // The order matters, since all blocks go to the same page one after another. The 0xFF block
    // has to pull rows back from the shifted options, and the 0x77 block must give defaults again
    // although other choices were shown before.
    const std::pair<const char*, settings_block> blocks[] = {
        {"next option, rest 0", shifted_choices(layout, 1, 0)},
        {"all 0xFF", filled(0xFF)},
        {"option after next, rest 0x42", shifted_choices(layout, 2, 0x42)},
        {"all zero", filled(0)},
        {"all 0x77 after a full change", filled(0x77)},
    };
    for (const auto& [what, block] : blocks) {
        page_->apply_settings(block);
        // The expected block is computed from the tables, so this checks the controls against the
        // layout, while settings_layouts_test.cpp checks the layouts against written-out bytes.
        EXPECT_EQ(collected(), collect_block(layout, choices_for_block(layout, block))) << what;
        for (const auto& row : page().rows()) {
            // Counts the selected buttons because the collected block alone could still look right
            // with two options of a row selected.
            int selected = 0;
            for (std::size_t o = 0; o < row->option_count(); ++o)
                selected += row->option(o).selected() ? 1 : 0;
            EXPECT_EQ(selected, 1) << what << ": " << row->title();
        }
    }
    // Round trip: a block of option values comes back unchanged in every row's byte.
    settings_block recorder = shifted_choices(layout, 1, 0xFF);
    page_->apply_settings(recorder);
    settings_block sent = collected();
    for (const row_spec& row : layout.rows)
        EXPECT_EQ(sent[static_cast<std::size_t>(row.byte)], recorder[static_cast<std::size_t>(row.byte)]) << row.title;
    // The applied block held 0xFF in these bytes, so the values sent must come from the layout and
    // not from the recorder.
    for (const fixed_byte& fixed : layout.fixed)
        EXPECT_EQ(sent[static_cast<std::size_t>(fixed.byte)], fixed.value) << "fixed byte " << fixed.byte;
}

INSTANTIATE_TEST_SUITE_P(Models, SettingsPage, ::testing::ValuesIn(SETTINGS_PAGES));

// The byte and value pairs are laid over an unset block; an empty list therefore shows the page on
// its defaults.
struct dependents_case {
    const char* what;
    page_id id;
    std::vector<std::pair<int, std::uint8_t>> bytes;
    bool standby_usable;
    bool link_usable;
};

class SettingsDependents : public page_frame, public ::testing::WithParamInterface<dependents_case> {};

TEST_P(SettingsDependents, FollowTheAppliedBlock) {
    const dependents_case& c = GetParam();
    show(c.id);
    auto& page = static_cast<app_pageSettingsLayout&>(*page_);
    settings_block block = unset_block();
    for (auto [byte, value] : c.bytes)
        block[static_cast<std::size_t>(byte)] = value;
    // Nothing in this test calls update_dependents(), which the frame otherwise does when a radio
    // button reports a change. Applying a block has to bring the standby row and the link up to
    // date by itself.
    page.apply_settings(block);

    const settings_layout& layout = page.layout();
    // Without a disabling rule there is no dependent row to look up, and standby_usable is not
    // compared. Where there is one, byte 13 must come back as 2 if the case set it to 2, and as
    // the default 1 otherwise, even while the row is disabled.
    if (layout.disabling) {
        const option_group& standby = *page.rows()[static_cast<std::size_t>(layout.disabling->dependent_row)];
        for (std::size_t o = 0; o < standby.option_count(); ++o) {
            EXPECT_EQ(standby.option(o).radio_button()->IsEnabled(), c.standby_usable) << c.what;
            EXPECT_TRUE(standby.option(o).label_text()->IsEnabled()) << c.what << ": labels stay";
        }
        // A greyed-out standby row still sends what it shows.
        EXPECT_EQ(collected()[13], block[13] == 2 ? 2 : 1) << c.what;
    }
    wxGenericHyperlinkCtrl* link = page.edit_link();
    // A page may have no link at all; its case must then expect an unusable one, or the table
    // contradicts the page.
    if (link != nullptr) {
        EXPECT_EQ(link->IsEnabled(), c.link_usable) << c.what;
        wxColour colour = c.link_usable ? wxColour(0, 0, 255) : wxColour(192, 192, 192);
        EXPECT_EQ(link->GetNormalColour(), colour) << c.what;
        // A hyperlink control switches to its visited colour after a click, so both colours must
        // change together or a used link would not look disabled.
        EXPECT_EQ(link->GetVisitedColour(), colour) << c.what;
    } else {
        EXPECT_FALSE(c.link_usable) << c.what;
    }
}

const dependents_case DEPENDENTS[] = {
    {"HVX21 has no link", PAGE_SETTINGS_HVX21, {{9, 5}}, true, false},
    {"RWN22 schedule recording", PAGE_SETTINGS_RWN22, {{9, 5}}, true, true},
    {"HVX23 schedule off", PAGE_SETTINGS_HVX23, {{9, 1}}, true, false},
    {"RVT71 vibration off, fast wake-up kept", PAGE_SETTINGS_RVT71, {{12, 1}, {13, 2}}, false, false},
    {"RVT71 vibration high, schedule", PAGE_SETTINGS_RVT71, {{12, 4}, {9, 5}}, true, true},
    {"KD6710 defaults: vibration off", PAGE_SETTINGS_KD6710, {}, false, false},
    {"R45 vibration medium, schedule", PAGE_SETTINGS_R45, {{12, 3}, {9, 5}, {13, 2}}, true, true},
    {"R42 car-activate recording", PAGE_SETTINGS_R42, {{9, 3}}, true, false},
    {"KD6530 vibration off, schedule", PAGE_SETTINGS_KD6530, {{12, 1}, {9, 5}}, false, true},
};

INSTANTIATE_TEST_SUITE_P(Models, SettingsDependents, ::testing::ValuesIn(DEPENDENTS));

class SettingsRows : public page_frame {};

TEST_F(SettingsRows, TheWrappedAutoOnOffRowIsCentredAndScrolledAsOneStep) {
    show(PAGE_SETTINGS_KD6710);
    auto& page = static_cast<app_pageSettingsLayout&>(*page_);
    const option_group& last = *page.rows().back();
    const option_group& before = *page.rows()[page.rows().size() - 2];
    // The scroll checks further down only make sense for a wrapped row, so the test ends here if
    // the options fit on one line.
    ASSERT_GE(last.lines(), 2) << "five car options do not fit on one line";
    // A row begins where the separator of the row above lies, so that position serves as the top
    // of the last row.
    int top = before.separator()->GetPosition().y;
    int height = 48 * last.lines();
    EXPECT_EQ(last.separator()->GetPosition().y, top + height);
    int title_height = last.title_text()->GetSize().y;
    // With two lines the row is 96 high, so a title 20 high would start 38 below the top.
    EXPECT_EQ(last.title_text()->GetPosition().y, top + (height - title_height) / 2) << "centred on all its lines";
    EXPECT_EQ(last.title_text()->GetPosition().x, 40) << "no language: the wide title column";

    int previous_line = top;
    for (std::size_t o = 0; o < last.option_count(); ++o) {
        wxPoint radio = last.option(o).radio_button()->GetPosition();
        // Integer division rounds down to the start of the option's line. With a top of 720, a
        // button at y 782 gives 62 / 48 * 48 = 48 and so the line at 768.
        int line = top + (radio.y - top) / 48 * 48;
        EXPECT_GE(line, previous_line) << "options keep their order";
        // The first option to reach a new line must return to the column in which option 0 starts.
        if (line > previous_line) {
            EXPECT_EQ(radio.x, 190) << "a wrapped option starts at the options column";
        }
        previous_line = line;
        EXPECT_LE(radio.x + last.option(o).width(), 490 - 10) << "no option runs past the limit";
    }

    // Content ends at the last separator, rounded to whole rows; the last
    // row is one step.
    int content = last.separator()->GetPosition().y;
    EXPECT_EQ(panel()->content_height(), content);
    const scroll_step_table* table = panel()->step_table();
    ASSERT_NE(table, nullptr);
    // Positions count from 0, so the table needs one entry more than the last position.
    int n = panel()->last_position() + 1;
    ASSERT_EQ(static_cast<int>(table->size()), n);
    // With ten positions and two lines, entry 7 steps down by 2 to position 9, and entry 9 steps
    // up by 2 to position 7. Position 8, which would cut the row in half, is passed over both
    // ways.
    EXPECT_EQ((*table)[static_cast<std::size_t>(n - last.lines() - 1)].down, last.lines());
    EXPECT_EQ((*table)[static_cast<std::size_t>(n - 1)].up, last.lines());
}

// Adds up the row heights from the top, so each row is checked against the end of the one before
// it and a gap or overlap shows in the first row affected.
TEST_F(SettingsRows, RowsFollowOneAnotherAndOptionsSitInTheirLine) {
    show(PAGE_SETTINGS_HVX21);
    auto& page = static_cast<app_pageSettingsLayout&>(*page_);
    int top = 0;
    for (const auto& row : page.rows()) {
        int height = 48 * row->lines();
        for (std::size_t o = 0; o < row->option_count(); ++o) {
            const option_item& option = row->option(o);
            wxRect radio = option.radio_button()->GetRect();
            wxRect label = option.label_text()->GetRect();
            int line = top + (radio.y + radio.height / 2 - top) / 48 * 48;
            EXPECT_LT(line, top + height) << row->title();
            EXPECT_EQ(label.x, radio.x + radio.width) << "label right of its radio button";
            EXPECT_EQ(radio.y, line + (48 - radio.height) / 2) << row->title();
            EXPECT_EQ(label.y, line + (48 - label.height) / 2) << row->title();
        }
        EXPECT_EQ(row->option(0).radio_button()->GetPosition().x, 190);
        EXPECT_EQ(row->separator()->GetRect(), wxRect(12, top + height, 465, 1)) << row->title();
        top += height;
    }
    // No row on this page is scrolled as a block, so there is no table, unlike on the KD6710 page
    // above.
    EXPECT_EQ(panel()->step_table(), nullptr);
    EXPECT_EQ(panel()->content_height(), top) << "rows end on a whole step";
    // 384 is the panel height set by show(). Rows 480 high would leave (480 - 384) / 48 = 2 as the
    // last position.
    EXPECT_EQ(panel()->last_position(), (top - 384) / 48);
}

TEST_F(SettingsRows, ColumnsFollowTheLanguageOfTheLocale) {
    struct language_case {
        int language;
        int title_x;
        int option_x;
    };
    const language_case cases[] = {{wxLANGUAGE_ENGLISH_US, 30, 150},
                                   {wxLANGUAGE_GERMAN, 30, 180},
                                   {wxLANGUAGE_FRENCH, 30, 170},
                                   {wxLANGUAGE_CHINESE_SIMPLIFIED, 40, 190}};
    for (const language_case& c : cases) {
        // The language's system locale may be missing; the page only reads the locale's name.
        wxLocale locale;
        locale.Init(c.language, wxLOCALE_DONT_LOAD_DEFAULT);
        model_page_context with_locale = context();
        // The other tests leave this pointer null, which selects the same wide columns as Chinese
        // does here; the end of this test checks that case.
        with_locale.locale = &locale;
        // show() is not needed, because the columns are already placed when the page is created.
        page_ = create_model_page(PAGE_SETTINGS_HVX21, with_locale);
        EXPECT_EQ(page_->title_x(), c.title_x) << locale.GetCanonicalName();
        EXPECT_EQ(page_->option_x(), c.option_x) << locale.GetCanonicalName();
        auto& page = static_cast<app_pageSettingsLayout&>(*page_);
        EXPECT_EQ(page.rows().front()->title_text()->GetPosition().x, c.title_x);
        EXPECT_EQ(page.rows().front()->option(0).radio_button()->GetPosition().x, c.option_x);
        // The page was given a pointer to this round's locale, so it has to go before the locale
        // leaves scope.
        page_.reset();
    }
    page_ = create_model_page(PAGE_SETTINGS_HVX21, context());
    EXPECT_EQ(page_->title_x(), 40) << "no language object";
    EXPECT_EQ(page_->option_x(), 190);
    EXPECT_EQ(page_->option_gap(), 10);
}

TEST_F(SettingsRows, R41NoteSitsRightOfTheCarStartupOption) {
    show(PAGE_SETTINGS_R41);
    auto& page = static_cast<app_pageSettingsLayout&>(*page_);
    const option_item& enable = page.rows().back()->option(0);
    // The cast gives null if the option has no extra control or one of another type, and the
    // assertion then ends the test before the note is used.
    auto* note = dynamic_cast<wxStaticText*>(enable.extra_control());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetLabel(), "(Will stop record when\n      car-shutdown!!)");
    // GetRight() is the last pixel inside the label, so one more is the first free one: a label at
    // x 200 and 50 wide ends at 249, and the note starts at 250.
    EXPECT_EQ(note->GetPosition().x, enable.label_text()->GetRect().GetRight() + 1);
    // The extra control beside an option can be a plain note, and such a note must not be reported
    // as the schedule link.
    EXPECT_EQ(page.edit_link(), nullptr);
}

}  // namespace
}  // namespace hvx::setup::testing
