// Every recorder model and every language through the whole window: the
// virtual recorder of that model arrives, the banner names it, and the
// Settings tab leads to the model's own page in either settings mode; the
// product's catalogs translate the window's captions.

#include "main_frame_fixture.h"

#include "setup_tool/app/language_setup.h"
#include "setup_tool/layout/layout_Page.h"

namespace hvx::setup::testing {
namespace {

// Runs two table-driven suites against a live frame. One plugs in a virtual recorder per model and
// checks banner, Settings page and page kind; the other starts the window under a stored language
// and compares captions. Each table row becomes one test through GetParam, and a test waits for
// the connection before it reads any widget, because the recorder's arrival is handled in the
// event loop.
struct model_case {
    const char* model;
    const char* banner;  // the banner's model line
    // Page ids as numbers. Equal values mean the model has a single page: R42 has 5 and 4, HVX21
    // has 6 and 6.
    int express_page;
    int custom_page;
};

// GoogleTest prints a parameter through this operator; without it a failing row would show up as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const model_case& c) { return out << c.model; }

const model_case MODELS[] = {
    {"R41", "", 3, 2},          {"R42", "", 5, 4},
    {"HVX21", "HVX21", 6, 6},   {"RVT71", "", 8, 7},
    {"KD-6530", "", 10, 9},     {"R45", "", 12, 11},
    {"RWN22", "Veltrane Pro HD", 13, 13}, {"KD-6710", "", 17, 16},
    {"HVX23", "Veltrane Micro HD", 18, 18},
};

class EveryModel : public MainFrameTest, public ::testing::WithParamInterface<model_case> {};

TEST_P(EveryModel, LeadsTheSettingsTabToItsOwnPageInBothModes) {
    plug_recorder("cam", GetParam().model);
    for (int mode : {SETTINGS_MODE_EXPRESS, SETTINGS_MODE_CUSTOM}) {
        SCOPED_TRACE(mode == SETTINGS_MODE_CUSTOM ? "custom mode" : "express mode");
        const int expected = mode == SETTINGS_MODE_CUSTOM ? GetParam().custom_page : GetParam().express_page;
        create_frame(mode);
        ASSERT_TRUE(wait_for_connected());
        EXPECT_EQ(frame->chrome().banner->model_text(), GetParam().banner);
        EXPECT_EQ(frame->chrome().banner->firmware_text(), "1.0.0");

        click_tab(TAB_SETTINGS);
        ASSERT_EQ(frame->current_page(), expected);
        layout_Page& page = shown_page();
        // R42 in express mode expects page 5, which differs from 4, so a profiles page. HVX21
        // expects 6 in both modes, so a settings page each time.
        EXPECT_EQ(page.page_kind(), expected == GetParam().custom_page ? PAGE_KIND_SETTINGS : PAGE_KIND_PROFILES)
            << "a model with one page shows it in both modes";
        EXPECT_TRUE(page.panel()->IsShown());
        EXPECT_TRUE(page.panel()->IsEnabled());
        EXPECT_EQ(status_text(), "DVR Connected");
        EXPECT_TRUE(boxes.empty());

        // Destroy only queues a top-level window for deletion, so the loop has to run before the
        // next mode builds its frame. The recorder stays plugged in meanwhile.
        frame->Destroy();
        frame = nullptr;
        run_event_loop_for(50ms);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, EveryModel, ::testing::ValuesIn(MODELS));

struct language_case {
    const char* code;
    const char* settings_tab;  // the Settings tab's caption
    const char* connected;     // the status strip once the recorder is there
};

std::ostream& operator<<(std::ostream& out, const language_case& c) { return out << c.code; }

const language_case LANGUAGES[] = {
    {"en_US", "Settings", "DVR Connected"},
    {"de_DE", "Einstellungen", "DVR verbunden"},
    {"fr_FR", "Réglages", "DVR connecté"},
    {"zh_CN", "设置", "DVR 已连接"},
    {"zh_TW", "設定", "DVR 已連接"},
};

class EveryLanguage : public MainFrameTest, public ::testing::WithParamInterface<language_case> {};

TEST_P(EveryLanguage, WindowSpeaksTheStoredLanguage) {
    auto* locale = new wxLocale;
    // The catalog is loaded before the frame exists, so captions looked up during construction can
    // already be translated.
    setup_language(*locale, GetParam().code, HVX_CATALOG_DIR);
    plug_recorder("cam", "R42");
    frame = new wxMainFrame("HVX Cam Setup Tool", wxSize(660, 586), locale, SETTINGS_MODE_CUSTOM,
                            platform::current());
    // Records the box and answers OK without showing it, so no modal loop can hang the test.
    frame->message_boxes().set_presenter([this](int index, wxMessageDialog&) {
        boxes.push_back({index, status_text()});
        return int(wxID_OK);
    });
    frame->Show();
    ASSERT_TRUE(wait_for_connected());
    EXPECT_EQ(tab(TAB_SETTINGS)->caption(), wxString::FromUTF8(GetParam().settings_tab));
    EXPECT_EQ(status_text(), wxString::FromUTF8(GetParam().connected));
    // Translated captions in the bold font still get the room they need.
    auto& time_page = static_cast<app_pageTime&>(frame->page(PAGE_TIME));
    for (wxRadioButton* choice : {time_page.pc_choice(), time_page.custom_choice()}) {
        // Drops the cached best size, so that GetBestSize measures the current label and font
        // again.
        choice->InvalidateBestSize();
        EXPECT_GE(choice->GetSize().x, choice->GetBestSize().x) << choice->GetLabel();
        EXPECT_GE(choice->GetSize().y, choice->GetBestSize().y) << choice->GetLabel();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryLanguage, ::testing::ValuesIn(LANGUAGES));

}  // namespace
}  // namespace hvx::setup::testing
