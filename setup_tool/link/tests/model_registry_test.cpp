/*
 * Checks the tables that lead from a recorder's info bytes to what the window shows: bytes to
 * identifier, identifier to model type, model type to pages, name and schedule, and page to kind
 * and tab. No device or platform is needed for these lookups. Expected values are mostly plain
 * numbers, so that a renumbered constant fails here instead of agreeing with itself.
 */
#include "setup_tool/link/model_registry.h"

#include <gtest/gtest.h>

namespace hvx::setup {
namespace {

struct identifier_case {
    const wchar_t* identifier;
    int model_type;
};

// Anything but an exact match gives type 2, the default: another case, a blank on either side, a
// missing hyphen or a longer name. R42QS therefore does not count as R42.
TEST(ModelRegistry, IdentifierLookupIsExact) {
    const identifier_case cases[] = {
        {L"R41", 0},      {L"R42", 1},     {L"HVX21", 2},  {L"RVT71", 3},   {L"KD-6530", 4},
        {L"R45", 5},      {L"RWN22", 6},   {L"KD-6710", 7}, {L"HVX23", 8},
        {L"KD6530", 2},   {L"r41", 2},     {L"", 2},       {L"R42 ", 2},    {L" R42", 2},
        {L"R42QS", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model_type_from_identifier(c.identifier), c.model_type) << std::wstring(c.identifier).size();
}

TEST(ModelRegistry, IdentifierFromInfoBytesStopsAtZeroAndLength) {
    const std::uint8_t page[] = {'R', '4', '2', 0, 'X'};
    EXPECT_EQ(identifier_from_info_bytes(page, 5), L"R42");
    const std::uint8_t unterminated[] = {'K', 'D', '-', '6', '5', '3', '0', '9'};
    // The array holds eight bytes without a zero, and the length 7 leaves out the 9.
    EXPECT_EQ(identifier_from_info_bytes(unterminated, 7), L"KD-6530");
    const std::uint8_t empty[] = {0, 'R'};
    // A zero in the first byte gives an empty identifier, which ends in the default type.
    EXPECT_EQ(model_type_from_identifier(identifier_from_info_bytes(empty, 2)), DEFAULT_MODEL_TYPE);
}

// Page ids and their kinds and tabs as numbers, so a constant that drifts
// from its number is caught here rather than trusted on both sides.
struct page_case {
    int id;
    page_id constant;
    int kind;  // 0 profiles, 1 settings, 2 option, 3 date and time
    int tab;   // 0 Date Time, 1 Option, 2 Settings
};

TEST(ModelRegistry, PageIdsKindsAndTabsByNumber) {
    const page_case pages[] = {
        {0, PAGE_TIME, 3, 0},
        {1, PAGE_OPTION, 2, 1},
        {2, PAGE_SETTINGS_R41, 1, 2},
        {3, PAGE_PROFILES_R41, 0, 2},
        {4, PAGE_SETTINGS_R42, 1, 2},
        {5, PAGE_PROFILES_R42, 0, 2},
        {6, PAGE_SETTINGS_HVX21, 1, 2},
        {7, PAGE_SETTINGS_RVT71, 1, 2},
        {8, PAGE_PROFILES_RVT71, 0, 2},
        {9, PAGE_SETTINGS_KD6530, 1, 2},
        {10, PAGE_PROFILES_KD6530, 0, 2},
        {11, PAGE_SETTINGS_R45, 1, 2},
        {12, PAGE_PROFILES_R45, 0, 2},
        {13, PAGE_SETTINGS_RWN22, 1, 2},
        {14, PAGE_SETTINGS_R42QS, 1, 2},
        {15, PAGE_PROFILES_R42QS, 0, 2},
        {16, PAGE_SETTINGS_KD6710, 1, 2},
        {17, PAGE_PROFILES_KD6710, 0, 2},
        {18, PAGE_SETTINGS_HVX23, 1, 2},
    };
    // The count ties the table to the enum: a page added without a row here fails at once.
    ASSERT_EQ(std::size(pages), std::size_t(PAGE_COUNT));
    EXPECT_EQ(int(PAGE_COUNT), 19);
    for (const auto& p : pages) {
        SCOPED_TRACE(p.id);
        EXPECT_EQ(int(p.constant), p.id);
        EXPECT_EQ(int(kind_of_page(page_id(p.id))), p.kind);
        EXPECT_EQ(int(tab_of_page(page_id(p.id))), p.tab);
    }
}

struct row_case {
    int model_type;
    const wchar_t* identifier;
    int express;  // page ids as numbers
    int custom;
    const wchar_t* name;
    int schedule;  // 0 none, 2 three-hour slots, 3 one-hour slots
};

TEST(ModelRegistry, RowsGivePagesNamesAndSchedules) {
    const row_case rows[] = {
        {0, L"R41", 3, 2, L"", 0},
        {1, L"R42", 5, 4, L"", 2},
        {2, L"HVX21", 6, 6, L"HVX21", 0},
        {3, L"RVT71", 8, 7, L"", 2},
        {4, L"KD-6530", 10, 9, L"", 2},
        {5, L"R45", 12, 11, L"", 3},
        {6, L"RWN22", 13, 13, L"Veltrane Pro HD", 3},
        {7, L"KD-6710", 17, 16, L"", 3},
        {8, L"HVX23", 18, 18, L"Veltrane Micro HD", 3},
    };
    ASSERT_EQ(std::size(rows), std::size_t(MODEL_COUNT));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.model_type);
        // The model type is used directly as the index into the rows, so their order is part of
        // the contract, and the identifier check shows a row out of place.
        const model_row& row = model_rows()[std::size_t(r.model_type)];
        EXPECT_EQ(row.identifier, r.identifier);
        EXPECT_EQ(int(row.express_page), r.express);
        EXPECT_EQ(int(row.custom_page), r.custom);
        EXPECT_EQ(int(settings_tab_page(r.model_type, SETTINGS_MODE_EXPRESS)), r.express);
        EXPECT_EQ(int(settings_tab_page(r.model_type, SETTINGS_MODE_CUSTOM)), r.custom);
        EXPECT_EQ(display_name(r.model_type), r.name);
        EXPECT_EQ(int(schedule_kind_of(r.model_type)), r.schedule);
        // Among these types only 6, the RWN22, offers it.
        EXPECT_EQ(schedule_offers_pir(r.model_type), r.model_type == 6);
        // The Express page is a profiles page or, without profiles, the settings page.
        EXPECT_EQ(kind_of_page(page_id(r.custom)), PAGE_KIND_SETTINGS);
        // Types 2, 6 and 8 have no profiles page, so both modes open the same settings page: 6, 13
        // and 18.
        EXPECT_TRUE(kind_of_page(page_id(r.express)) == PAGE_KIND_PROFILES || r.express == r.custom);
    }
    // The modes as numbers: 0 Express, 1 Custom.
    EXPECT_EQ(settings_tab_page(0, 0), 3);
    EXPECT_EQ(settings_tab_page(0, 1), 2);
}

TEST(ModelRegistry, PageKindsAndTabs) {
    EXPECT_EQ(kind_of_page(PAGE_TIME), PAGE_KIND_TIME);
    EXPECT_EQ(kind_of_page(PAGE_OPTION), PAGE_KIND_OPTION);
    EXPECT_EQ(kind_of_page(PAGE_PROFILES_R42QS), PAGE_KIND_PROFILES);
    EXPECT_EQ(kind_of_page(PAGE_SETTINGS_R42QS), PAGE_KIND_SETTINGS);
    EXPECT_EQ(tab_of_page(PAGE_TIME), TAB_DATE_TIME);
    EXPECT_EQ(tab_of_page(PAGE_OPTION), TAB_OPTION);
    // From id 2 on, profiles and settings pages alike belong to the Settings tab; running to
    // PAGE_COUNT takes in pages added later.
    for (int p = 2; p < PAGE_COUNT; ++p)
        EXPECT_EQ(tab_of_page(page_id(p)), TAB_SETTINGS) << p;
}

// A stored 1 means Custom, and the other values tried fall back to Express. For R42, type 1, a
// stored 7 becomes mode 0 and opens its profiles page, and 0xFFFFFFFF does not reach the lookup as
// an index.
TEST(ModelRegistry, StoredSettingsModeNeverLeavesTheTable) {
    const std::pair<std::uint32_t, int> cases[] = {{0, 0}, {1, 1}, {2, 0}, {7, 0}, {0xFFFFFFFF, 0}};
    for (auto [stored, mode] : cases) {
        EXPECT_EQ(normalise_settings_mode(stored), mode) << stored;
        EXPECT_EQ(settings_tab_page(1, normalise_settings_mode(stored)), mode ? PAGE_SETTINGS_R42 : PAGE_PROFILES_R42);
    }
}

}  // namespace
}  // namespace hvx::setup
