#include "setup_tool/link/model_registry.h"

#include <gtest/gtest.h>

namespace hvx::setup {
namespace {

struct identifier_case {
    const wchar_t* identifier;
    int model_type;
};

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
    EXPECT_EQ(identifier_from_info_bytes(unterminated, 7), L"KD-6530");
    const std::uint8_t empty[] = {0, 'R'};
    EXPECT_EQ(model_type_from_identifier(identifier_from_info_bytes(empty, 2)), DEFAULT_MODEL_TYPE);
}

struct row_case {
    int model_type;
    page_id express;
    page_id custom;
    const wchar_t* name;
    schedule_kind schedule;
};

TEST(ModelRegistry, RowsGivePagesNamesAndSchedules) {
    const row_case rows[] = {
        {0, PAGE_PROFILES_R41, PAGE_SETTINGS_R41, L"", SCHEDULE_NONE},
        {1, PAGE_PROFILES_R42, PAGE_SETTINGS_R42, L"", SCHEDULE_3_HOUR},
        {2, PAGE_SETTINGS_HVX21, PAGE_SETTINGS_HVX21, L"HVX21", SCHEDULE_NONE},
        {3, PAGE_PROFILES_RVT71, PAGE_SETTINGS_RVT71, L"", SCHEDULE_3_HOUR},
        {4, PAGE_PROFILES_KD6530, PAGE_SETTINGS_KD6530, L"", SCHEDULE_3_HOUR},
        {5, PAGE_PROFILES_R45, PAGE_SETTINGS_R45, L"", SCHEDULE_1_HOUR},
        {6, PAGE_SETTINGS_RWN22, PAGE_SETTINGS_RWN22, L"Veltrane Pro HD", SCHEDULE_1_HOUR},
        {7, PAGE_PROFILES_KD6710, PAGE_SETTINGS_KD6710, L"", SCHEDULE_1_HOUR},
        {8, PAGE_SETTINGS_HVX23, PAGE_SETTINGS_HVX23, L"Veltrane Micro HD", SCHEDULE_1_HOUR},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.model_type);
        EXPECT_EQ(settings_tab_page(r.model_type, SETTINGS_MODE_EXPRESS), r.express);
        EXPECT_EQ(settings_tab_page(r.model_type, SETTINGS_MODE_CUSTOM), r.custom);
        EXPECT_EQ(display_name(r.model_type), r.name);
        EXPECT_EQ(schedule_kind_of(r.model_type), r.schedule);
        EXPECT_EQ(schedule_offers_pir(r.model_type), r.model_type == 6);
        // The Express page is a profiles page or, without profiles, the settings page.
        EXPECT_EQ(kind_of_page(r.custom), PAGE_KIND_SETTINGS);
        EXPECT_TRUE(kind_of_page(r.express) == PAGE_KIND_PROFILES || r.express == r.custom);
    }
}

TEST(ModelRegistry, PageKindsAndTabs) {
    EXPECT_EQ(kind_of_page(PAGE_TIME), PAGE_KIND_TIME);
    EXPECT_EQ(kind_of_page(PAGE_OPTION), PAGE_KIND_OPTION);
    EXPECT_EQ(kind_of_page(PAGE_PROFILES_R42QS), PAGE_KIND_PROFILES);
    EXPECT_EQ(kind_of_page(PAGE_SETTINGS_R42QS), PAGE_KIND_SETTINGS);
    EXPECT_EQ(tab_of_page(PAGE_TIME), TAB_DATE_TIME);
    EXPECT_EQ(tab_of_page(PAGE_OPTION), TAB_OPTION);
    for (int p = 2; p < PAGE_COUNT; ++p)
        EXPECT_EQ(tab_of_page(page_id(p)), TAB_SETTINGS) << p;
}

TEST(ModelRegistry, StoredSettingsModeNeverLeavesTheTable) {
    const std::pair<std::uint32_t, int> cases[] = {{0, 0}, {1, 1}, {2, 0}, {7, 0}, {0xFFFFFFFF, 0}};
    for (auto [stored, mode] : cases) {
        EXPECT_EQ(normalise_settings_mode(stored), mode) << stored;
        EXPECT_EQ(settings_tab_page(1, normalise_settings_mode(stored)), mode ? PAGE_SETTINGS_R42 : PAGE_PROFILES_R42);
    }
}

}  // namespace
}  // namespace hvx::setup
