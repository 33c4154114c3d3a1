// What the bitmap widgets paint in their erase handler: the image of each
// state, caption colours and placement, the sync button's width, the
// banner's lines, and missing artwork.

#include "setup_tool/layout/layout_Banner.h"
#include "setup_tool/layout/layout_Img.h"
#include "setup_tool/layout/layout_ImgButton.h"
#include "setup_tool/layout/layout_Status.h"
#include "setup_tool/layout/layout_SyncButton.h"
#include "setup_tool/layout/layout_Tab.h"
#include "setup_tool/layout/tests/widget_test_frame.h"

#include <memory>
#include <wx/dcscreen.h>
#include <wx/settings.h>

namespace hvx::setup::testing {
namespace {

wxDEFINE_EVENT(TEST_BUTTON_CLICKED, wxCommandEvent);

// One distinct colour for each state, so a single pixel tells which image was drawn.
const wxColour OUT_COLOUR(200, 255, 200);
const wxColour OVER_COLOUR(255, 255, 200);
const wxColour DOWN_COLOUR(200, 255, 255);

// Calls the widget's handlers directly, without the pointer or the event loop, so the new state
// can be painted straight away.
void send_mouse(wxWindow& window, wxEventType type) {
    wxMouseEvent event(type);
    event.SetEventObject(&window);
    event.SetPosition(wxPoint(2, 2));
    window.GetEventHandler()->ProcessEvent(event);
}

// Bounding box of the pixels that pass `test`; empty when none does.
wxRect pixels_where(const wxImage& image, const std::function<bool(const wxColour&)>& test) {
    // The first matching pixel replaces the empty box and later ones widen it: hits at (5, 3) and
    // (9, 4) give a box at (5, 3) that is 5 wide and 2 high.
    wxRect box;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (test(pixel(image, x, y)))
                box = box.IsEmpty() ? wxRect(x, y, 1, 1) : box.Union(wxRect(x, y, 1, 1));
    return box;
}

using WidgetPainting = WidgetFrame;

// The captions are empty, so the pixel at (3, 3) belongs to the image alone. The same three mouse
// events go to each kind of widget, which must react alike.
TEST_F(WidgetPainting, ButtonsAndTabsDrawTheImageOfTheirState) {
    const wxSize size(150, 38);
    auto* image_button = new layout_ImgButton(board_, solid_bitmap(OUT_COLOUR, size), solid_bitmap(OVER_COLOUR, size),
                                              solid_bitmap(DOWN_COLOUR, size), wxPoint(0, 0), size, "", 0, 0,
                                              TEST_BUTTON_CLICKED);
    auto* sync_button = new layout_SyncButton(board_, solid_bitmap(OUT_COLOUR, size), solid_bitmap(OVER_COLOUR, size),
                                              solid_bitmap(DOWN_COLOUR, size), "", *wxBLUE, 44, 10, {}, {}, 11);
    sync_button->SetSize(0, 50, 150, 38);
    auto* tab = new layout_Tab(board_, size, 0, solid_bitmap(OUT_COLOUR, size), solid_bitmap(OVER_COLOUR, size),
                               solid_bitmap(DOWN_COLOUR, size), "", 57, 92, *wxBLACK, {});
    tab->Move(0, 100);

    struct step {
        wxEventType mouse;
        wxColour image;
    };
    // The steps build on each other: enter, press, then leave with no release in between, which
    // must still bring back the out image.
    const step steps[] = {
        {wxEVT_ENTER_WINDOW, OVER_COLOUR},
        {wxEVT_LEFT_DOWN, DOWN_COLOUR},
        {wxEVT_LEAVE_WINDOW, OUT_COLOUR},
    };
    // The casts give the list one element type; the three pointer types differ and the compiler
    // couldn't deduce one.
    for (wxWindow* widget : {static_cast<wxWindow*>(image_button), static_cast<wxWindow*>(sync_button),
                             static_cast<wxWindow*>(tab)}) {
        // A new widget must show its out image before any mouse event.
        EXPECT_EQ(pixel(paint_to_image(*widget), 3, 3), OUT_COLOUR) << widget->GetClassInfo()->GetClassName();
        for (const auto& s : steps) {
            send_mouse(*widget, s.mouse);
            EXPECT_EQ(pixel(paint_to_image(*widget), 3, 3), s.image) << "after event " << s.mouse;
        }
    }

    // Values other than over and down draw the out image.
    tab->set_visual_state(7);
    EXPECT_EQ(pixel(paint_to_image(*tab), 3, 3), OUT_COLOUR);
}

TEST_F(WidgetPainting, ImageButtonCaptionIsBlueAndTurnsRedUnderThePointer) {
    const wxSize size(150, 38);
    auto* button = new layout_ImgButton(board_, solid_bitmap(*wxWHITE, size), solid_bitmap(*wxWHITE, size),
                                        solid_bitmap(*wxWHITE, size), wxPoint(0, 0), size, "Cancel", 40, 8,
                                        TEST_BUTTON_CLICKED);
    wxImage out = paint_to_image(*button);
    // All three bitmaps are plain white, so whatever isn't white must be the caption.
    wxRect text = pixels_where(out, [](const wxColour& c) { return c != *wxWHITE; });
    ASSERT_FALSE(text.IsEmpty());
    EXPECT_GE(text.GetLeft(), 40) << "caption starts at the text origin";
    EXPECT_GE(text.GetTop(), 8);
    EXPECT_TRUE(any_pixel(out, text, bluish));
    EXPECT_FALSE(any_pixel(out, text, reddish));

    // The button isn't reset between the two events: the first checks the over state and the
    // second the pressed state, and both want red.
    for (wxEventType mouse : {wxEVT_ENTER_WINDOW, wxEVT_LEFT_DOWN}) {
        send_mouse(*button, mouse);
        wxImage hot = paint_to_image(*button);
        // The box found in the out state is used again, because the caption keeps its text and
        // place and only changes colour.
        EXPECT_TRUE(any_pixel(hot, text, reddish)) << "after event " << mouse;
        EXPECT_FALSE(any_pixel(hot, text, bluish)) << "after event " << mouse;
    }
}

TEST_F(WidgetPainting, TabCaptionIsCentredOnItsX) {
    const wxSize size(120, 120);
    auto* tab = new layout_Tab(board_, size, 0, solid_bitmap(*wxWHITE, size), solid_bitmap(*wxWHITE, size),
                               solid_bitmap(*wxWHITE, size), "Date Time", 57, 92, *wxBLACK, {});
    wxRect text = pixels_where(paint_to_image(*tab), dark);
    ASSERT_FALSE(text.IsEmpty());
    // The x of 57 is the middle of the text, not its left edge: a caption 40 pixels wide would
    // start at 37. The tolerance of 3 allows for glyph edges that don't fill the measured width.
    EXPECT_NEAR(text.GetLeft() + text.GetWidth() / 2.0, 57, 3);
    EXPECT_GE(text.GetTop(), 92);
}

// The width is worked out while painting. When it changes, the button fixes its new size and calls
// its owner, who can then lay out again.
TEST_F(WidgetPainting, SyncButtonTakesTheWidthOfItsCaptionOnTheNextPaint) {
    int repaints = 0;
    auto* button = new layout_SyncButton(board_, wxBitmap(), wxBitmap(), wxBitmap(), "Save Option", *wxBLUE, 44, 10,
                                         {}, [&] { ++repaints; }, 11);
    // The first paint already counts as a change, so the callback runs once even though the
    // caption was given at construction.
    paint_to_image(*button);
    EXPECT_EQ(repaints, 1);
    const int short_width = button->GetMinSize().x;
    EXPECT_EQ(short_width, button->width_for_caption());
    // Equal minimum and maximum sizes keep a sizer from stretching or squeezing the button.
    EXPECT_EQ(button->GetMaxSize(), button->GetMinSize());
    EXPECT_EQ(button->GetMinSize().y, 38);

    // Measures the caption with the font the button is expected to use. The size and the underline
    // have to match, or the width computed here would not.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(11);
    font.SetUnderlined(true);
    int caption_width = 0;
    int caption_height = 0;
    button->GetTextExtent("Save Option", &caption_width, &caption_height, nullptr, nullptr, &font);
    // The width is the caption's x of 44, the text itself and 15 pixels after it, so a text of 80
    // pixels gives 139.
    EXPECT_EQ(short_width, 44 + caption_width + 15);

    // Changing the caption leaves the old width in place until the next paint, so an owner that
    // lays out in between still gets the old one.
    button->set_caption("Sync Date Time to DVR");
    EXPECT_EQ(button->GetMinSize().x, short_width) << "the width follows on the paint, not before";
    paint_to_image(*button);
    EXPECT_EQ(repaints, 2) << "the owner gets to lay out again";
    EXPECT_GT(button->GetMinSize().x, short_width);
    EXPECT_EQ(button->GetMinSize().x, button->width_for_caption());
    delete button;  // its callback counts into this function's frame
}

TEST_F(WidgetPainting, StatusStripShowsTheLampOfItsStateAndTheShownText) {
    const wxSize size(250, 38);
    // The index is the state number, so lamps[i] is the colour expected for state i.
    const wxColour lamps[] = {*wxGREEN, *wxRED, *wxYELLOW, *wxCYAN, wxColour(255, 128, 0)};
    std::array<wxBitmap, 5> bitmaps;
    for (int i = 0; i < 5; ++i)
        bitmaps[i] = solid_bitmap(lamps[i], size);
    auto* strip = new layout_Status(board_, size, bitmaps,
                                    {"DVR Connected", "DVR Disconnected", "No SD Card Detected", "", ""}, 44, 10,
                                    *wxBLACK, 11);
    // Before any call to set_state the strip is in the disconnected state and already shows that
    // state's text.
    EXPECT_EQ(strip->state(), STATUS_DISCONNECTED);
    EXPECT_EQ(strip->shown_text(), "DVR Disconnected");
    for (int state = 0; state < 5; ++state) {
        strip->set_state(state);
        // The pixel at (2, 2) lies well to the left of the text, which starts at x 44, so it shows
        // the lamp image only.
        EXPECT_EQ(pixel(paint_to_image(*strip), 2, 2), lamps[state]) << "state " << state;
    }

    // No lamp for a state outside the table, but the text still shows.
    strip->SetBackgroundColour(*wxWHITE);
    // The valid states are 0 to 4. With 9 no bitmap may be picked, and the white background has to
    // show where the lamp would be.
    strip->set_state(9);
    // The shown text is set separately from the state, so it doesn't need an entry in the table of
    // texts.
    strip->set_shown_text("Settings Saved");
    wxImage odd = paint_to_image(*strip);
    EXPECT_EQ(pixel(odd, 2, 2), *wxWHITE);
    // Looks for a dark pixel from the text origin onwards; the strip is white there, so only the
    // text can supply one.
    EXPECT_TRUE(any_pixel(odd, wxRect(44, 10, 200, 25), dark));
}

TEST_F(WidgetPainting, BannerDrawsModelAndFirmwareLinesOnlyWhenKnown) {
    const wxSize size(660, 120);
    const wxColour ink(28, 63, 149);
    auto* banner = new layout_Banner(board_, size, solid_bitmap(*wxWHITE, size), "1.0.14.alpha",
                                     "https://www.halvex.example/", ink, wxPoint(254, 70), wxPoint(254, 85),
                                     wxPoint(459, 70), {"Version ", "Model ", "Firmware Version "});
    // Text edges are blended with the white artwork, so any other colour counts as ink, not just
    // the exact one.
    auto inked = [&](const wxColour& c) { return c != *wxWHITE; };
    // The two areas meet at y 85 without overlapping, so ink in one can't be taken for the other
    // line.
    const wxRect model_line(459, 70, 200, 15);
    const wxRect firmware_line(459, 85, 200, 15);

    struct banner_case {
        const char* model;
        const char* firmware;
        bool model_drawn, firmware_drawn;
    };
    // The second case shows that the lines are independent: the firmware line stays at its own
    // place and doesn't move up when the model is empty.
    const banner_case cases[] = {
        {"", "", false, false},  // no recorder: version and link only
        {"", "1.2.3", false, true},
        {"Veltrane Pro HD", "1.2.3", true, true},
    };
    for (const auto& c : cases) {
        // One banner serves all cases, so both texts are set each time, and setting a text must
        // take effect on the next paint.
        banner->set_model_text(c.model);
        banner->set_firmware_text(c.firmware);
        wxImage image = paint_to_image(*banner);
        // This area ends before x 459, where the model and firmware column begins, and its two
        // lines must be drawn in each case.
        EXPECT_TRUE(any_pixel(image, wxRect(254, 70, 200, 15), inked)) << "version line";
        EXPECT_TRUE(any_pixel(image, wxRect(254, 85, 200, 15), inked)) << "link line";
        EXPECT_EQ(any_pixel(image, model_line, inked), c.model_drawn) << c.model << "/" << c.firmware;
        EXPECT_EQ(any_pixel(image, firmware_line, inked), c.firmware_drawn) << c.model << "/" << c.firmware;
    }
}

TEST_F(WidgetPainting, MissingArtworkLeavesAFlatFill) {
    // The artwork may not be there at all; nothing may assert or crash.
    board_->SetBackgroundColour(wxColour(10, 20, 30));
    // Default-constructed bitmaps are invalid, and drawing one would trip an assertion in wx, so
    // each widget has to check before it draws.
    std::array<wxBitmap, 5> none;
    std::vector<wxWindow*> widgets = {
        new layout_Img(board_, wxSize(15, 38), wxBitmap()),
        new layout_ImgButton(board_, wxBitmap(), wxBitmap(), wxBitmap(), wxPoint(0, 0), wxSize(150, 38), "OK", 40,
                             8, TEST_BUTTON_CLICKED),
        new layout_Tab(board_, wxSize(120, 120), 0, wxBitmap(), wxBitmap(), wxBitmap(), "Option", 57, 92, *wxBLACK,
                       {}),
        new layout_Status(board_, wxSize(250, 38), none, {"a", "b", "c", "d", "e"}, 44, 10, *wxBLACK, 11),
        new layout_Banner(board_, wxSize(660, 120), wxBitmap(), "1.0", "", *wxBLACK, wxPoint(254, 70),
                          wxPoint(254, 85), wxPoint(459, 70), {"Version ", "Model ", "Firmware Version "}),
    };
    for (wxWindow* widget : widgets) {
        // At this size the pixel at (1, 1) is inside each widget and clear of the captions, which
        // begin further right and down.
        widget->SetSize(wxSize(150, 38));
        wxImage image = paint_to_image(*widget);
        // The bitmap painted into starts with undefined contents, so this colour can only come
        // from the widget's own erase handler filling its area.
        EXPECT_EQ(pixel(image, 1, 1), widget->GetBackgroundColour()) << widget->GetClassInfo()->GetClassName();
    }
}

// The widget is larger than its bitmap on purpose: (9, 9) is the last bitmap pixel and (15, 15)
// must be background, so the image is neither stretched, tiled nor centred.
TEST_F(WidgetPainting, ImageDrawsItsBitmapAtTheOrigin) {
    wxBitmap bitmap = solid_bitmap(*wxRED, wxSize(10, 10));
    auto* image = new layout_Img(board_, wxSize(20, 20), bitmap);
    image->SetBackgroundColour(*wxWHITE);
    wxImage painted = paint_to_image(*image);
    EXPECT_EQ(pixel(painted, 0, 0), *wxRED);
    EXPECT_EQ(pixel(painted, 9, 9), *wxRED);
    EXPECT_EQ(pixel(painted, 15, 15), *wxWHITE);
}

TEST_F(WidgetPainting, ShownWidgetsPaintOnTheScreenThroughTheToolkitsEraseEvent) {
    auto* image = new layout_Img(board_, wxSize(40, 40), solid_bitmap(*wxRED, wxSize(40, 40)));
    image->Move(30, 30);
    // Shared: the widget may still be erased after this function returns.
    auto erased = std::make_shared<bool>(false);
    // This handler is bound later than the widget's own and so runs first. It holds its own share
    // of the flag, which keeps the flag alive as long as the binding.
    image->Bind(wxEVT_ERASE_BACKGROUND, [erased](wxEraseEvent& e) {
        *erased = true;
        e.Skip();  // on to the widget's own handler
    });
    // Only asks for a repaint; the erase event comes once the event loop runs.
    image->Refresh();
    ASSERT_TRUE(wait_for([&] { return *erased; }));
    // The flag is set before the widget's own handler has drawn, so the drawing needs a little
    // longer to reach the screen.
    hvx::testing::run_event_loop_for(100ms);

    // The screen DC uses screen coordinates, so the middle of the 40 by 40 widget has to be
    // converted first.
    wxPoint on_screen = image->ClientToScreen(wxPoint(20, 20));
    wxBitmap grab(1, 1, 24);
    {
        wxMemoryDC memory(grab);
        wxScreenDC screen;
        memory.Blit(0, 0, 1, 1, &screen, on_screen.x, on_screen.y);
        // The bitmap must be released from the memory DC before it is converted to an image below.
        memory.SelectObject(wxNullBitmap);
    }
    EXPECT_EQ(pixel(grab.ConvertToImage(), 0, 0), *wxRED);
}

}  // namespace
}  // namespace hvx::setup::testing
