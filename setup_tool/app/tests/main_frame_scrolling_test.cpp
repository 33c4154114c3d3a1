// Scrolling the settings and profiles pages in the whole window: the toolkit
// must not complain while the rows move (it writes its complaints on stderr).

#include "setup_tool/app/tests/main_frame_fixture.h"

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace hvx::setup::testing {
namespace {

// What the program writes on stderr while `action` runs.
std::string stderr_during(const std::function<void()>& action) {
    // Pushes out text buffered earlier, so it does not land in the capture.
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    // Keeps a second descriptor for the real stderr, the only way back after the next line
    // replaces it.
    const int saved = dup(STDERR_FILENO);
    // Redirects the descriptor itself, so writes from libraries are caught as well as those made
    // through the stderr stream.
    dup2(fileno(capture), STDERR_FILENO);
    action();
    // Has to happen before the descriptor is restored, or text still buffered would miss the
    // capture.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    // The duplicated descriptor shares its file offset with the capture, which therefore stands at
    // the end of what was written.
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;)
        text.push_back(char(c));
    std::fclose(capture);
    return text;
}

// Sends one wheel notch of 120 units; negative rotation scrolls down. The short loop run lets the
// resulting moves and repaints happen while stderr is still captured.
void wheel(wxWindow* panel, int rotation) {
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.SetEventObject(panel);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_linesPerAction = 3;
    panel->GetEventHandler()->ProcessEvent(event);
    run_event_loop_for(40ms);
}

struct scrolling_case {
    const char* model;
    int mode;
    page_id page;
};

TEST_F(MainFrameTest, ScrollingSettingsAndProfilesPagesRaisesNoToolkitComplaint) {
    const scrolling_case cases[] = {
        {"R42", SETTINGS_MODE_CUSTOM, PAGE_SETTINGS_R42},
        {"R42", SETTINGS_MODE_EXPRESS, PAGE_PROFILES_R42},
        {"KD-6710", SETTINGS_MODE_EXPRESS, PAGE_PROFILES_KD6710},
        {"HVX23", SETTINGS_MODE_CUSTOM, PAGE_SETTINGS_HVX23},
    };
    for (const scrolling_case& c : cases) {
        SCOPED_TRACE(c.model);
        plug_recorder("cam", c.model);
        create_frame(c.mode);
        ASSERT_TRUE(wait_for_connected());
        click_tab(TAB_SETTINGS);
        ASSERT_EQ(frame->current_page(), c.page);
        layout_ScolledPanel* panel = shown_page().panel();
        run_event_loop_for(100ms);
        // On a page that fits its panel the wheel would move nothing and the check would pass
        // without testing anything.
        ASSERT_GT(panel->last_position(), 0) << "the page must scroll for this check";

        const std::string complaints = stderr_during([&] {
            // One notch more than there are positions: with a last position of 5, six notches are
            // sent, so the end of the range is also pushed against.
            for (int i = 0; i < panel->last_position() + 1; ++i)
                wheel(panel, -120);
            EXPECT_EQ(panel->y_position(), panel->last_position());
            for (int i = 0; i < panel->last_position() + 1; ++i)
                wheel(panel, 120);
            EXPECT_EQ(panel->y_position(), 0);
            panel->scroll_to_position(panel->last_position());
            run_event_loop_for(40ms);
            panel->scroll_to_position(0);
            run_event_loop_for(40ms);
        });
        EXPECT_EQ(complaints.find("CRITICAL"), std::string::npos) << complaints;
        EXPECT_EQ(complaints.find("WARNING"), std::string::npos) << complaints;

        frame->Destroy();
        frame = nullptr;
        run_event_loop_for(50ms);
        // Removes the recorder so that the next case can plug in another model under the same
        // name.
        ASSERT_EQ(bus.destroy("cam"), "");
    }
}

}  // namespace
}  // namespace hvx::setup::testing
