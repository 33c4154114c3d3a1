/*
 * Turns a recorder's identifier into a row index, the model type, and answers from that index
 * which pages, name and schedule apply. The row order is part of the contract, because the
 * schedule functions use bare indices. An unknown identifier or an out-of-range type gets the name
 * and pages of row 2, HVX21, which has no schedule.
 */
#include "setup_tool/link/model_registry.h"

namespace hvx::setup {

const std::array<model_row, MODEL_COUNT>& model_rows() {
    // Inserting or moving a row shifts the model types after it; schedule_kind_of(),
    // schedule_offers_pir() and DEFAULT_MODEL_TYPE must then change too. A row that names the same
    // page twice shows it in either mode.
    static const std::array<model_row, MODEL_COUNT> rows{{
        {L"R41", L"", PAGE_PROFILES_R41, PAGE_SETTINGS_R41},
        {L"R42", L"", PAGE_PROFILES_R42, PAGE_SETTINGS_R42},
        {L"HVX21", L"HVX21", PAGE_SETTINGS_HVX21, PAGE_SETTINGS_HVX21},
        {L"RVT71", L"", PAGE_PROFILES_RVT71, PAGE_SETTINGS_RVT71},
        {L"KD-6530", L"", PAGE_PROFILES_KD6530, PAGE_SETTINGS_KD6530},
        {L"R45", L"", PAGE_PROFILES_R45, PAGE_SETTINGS_R45},
        {L"RWN22", L"Veltrane Pro HD", PAGE_SETTINGS_RWN22, PAGE_SETTINGS_RWN22},
        {L"KD-6710", L"", PAGE_PROFILES_KD6710, PAGE_SETTINGS_KD6710},
        {L"HVX23", L"Veltrane Micro HD", PAGE_SETTINGS_HVX23, PAGE_SETTINGS_HVX23},
    }};
    return rows;
}

namespace {
int clamp_model(int model_type) {
    return model_type >= 0 && model_type < MODEL_COUNT ? model_type : DEFAULT_MODEL_TYPE;
}
}  // namespace

int model_type_from_identifier(std::wstring_view identifier) {
    const auto& rows = model_rows();
    for (int i = 0; i < MODEL_COUNT; ++i)
        if (rows[i].identifier == identifier)
            return i;
    return DEFAULT_MODEL_TYPE;
}

std::wstring identifier_from_info_bytes(const std::uint8_t* bytes, std::size_t max_length) {
    // Identifiers are plain ASCII; bytes above 0x7F map one to one (Latin-1),
    // so they never match a row, as with any other foreign code page.
    std::wstring text;
    // The length is tested before the byte is read, so an identifier that fills the whole field
    // needs no terminating zero.
    for (std::size_t i = 0; i < max_length && bytes[i] != 0; ++i)
        text.push_back(wchar_t(bytes[i]));
    return text;
}

page_id settings_tab_page(int model_type, int mode) {
    const auto& row = model_rows()[clamp_model(model_type)];
    // For R41, Custom gives PAGE_SETTINGS_R41 and any other mode gives PAGE_PROFILES_R41.
    return mode == SETTINGS_MODE_CUSTOM ? row.custom_page : row.express_page;
}

std::wstring_view display_name(int model_type) { return model_rows()[clamp_model(model_type)].display_name; }

schedule_kind schedule_kind_of(int model_type) {
    switch (model_type) {
    // R42, RVT71 and KD-6530.
    case 1: case 3: case 4:
        return SCHEDULE_3_HOUR;
    // R45, RWN22, KD-6710 and HVX23.
    case 5: case 6: case 7: case 8:
        return SCHEDULE_1_HOUR;
    // R41, HVX21 and out-of-range types, which are not clamped here.
    default:
        return SCHEDULE_NONE;
    }
}

// Row 6 is RWN22.
bool schedule_offers_pir(int model_type) { return model_type == 6; }

page_kind kind_of_page(page_id page) {
    switch (page) {
    case PAGE_TIME:
        return PAGE_KIND_TIME;
    case PAGE_OPTION:
        return PAGE_KIND_OPTION;
    case PAGE_PROFILES_R41: case PAGE_PROFILES_R42: case PAGE_PROFILES_RVT71: case PAGE_PROFILES_KD6530:
    case PAGE_PROFILES_R45: case PAGE_PROFILES_R42QS: case PAGE_PROFILES_KD6710:
        return PAGE_KIND_PROFILES;
    // Ids not listed above land here, so a new profiles page must be added to the list or it is
    // taken for a settings page.
    default:
        return PAGE_KIND_SETTINGS;
    }
}

page_tab tab_of_page(page_id page) {
    return page == PAGE_TIME ? TAB_DATE_TIME : page == PAGE_OPTION ? TAB_OPTION : TAB_SETTINGS;
}

int normalise_settings_mode(std::uint32_t stored) {
    return stored == SETTINGS_MODE_CUSTOM ? SETTINGS_MODE_CUSTOM : SETTINGS_MODE_EXPRESS;
}

}  // namespace hvx::setup
