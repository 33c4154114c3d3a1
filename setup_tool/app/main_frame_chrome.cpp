/*
 * Builds the fixed surroundings of the main window as nested box sizers: a banner on top, then a
 * column of three tabs beside a framed page column. The page column stacks a top row with the
 * status strip and sync button, a middle row around the page area, and a bottom border. The
 * builder creates the windows as children of the frame, wires in the caller's callbacks and
 * returns pointers to the parts the caller still has to reach. Captions are translated while
 * building, so the locale has to be set up first.
 */
#include "setup_tool/app/main_frame_chrome.h"

#include "setup_tool/layout/home_page.h"
#include "setup_tool/layout/layout_Banner.h"
#include "setup_tool/layout/layout_Img.h"
#include "setup_tool/layout/layout_Status.h"
#include "setup_tool/layout/layout_SyncButton.h"
#include "setup_tool/layout/layout_Tab.h"
#include "setup_tool/link/model_registry.h"
#include "setup_tool/resources/bitmap_resources.h"

#include <wx/wx.h>

namespace hvx::setup {

namespace {

// The widths depend on each other: 660 less the 120 of the tabs leaves 540 for the page column,
// and 540 less two borders of 15 leaves the 510 of the page area. Change them together.
constexpr int kWidth = 660;
constexpr int kBannerHeight = 120;
constexpr int kLowerHeight = 586;
constexpr int kTabColumnWidth = 120;
constexpr int kPageColumnWidth = 540;
constexpr int kBorder = 15;
constexpr int kTopRowHeight = 38;
constexpr int kStatusWidth = 250;
constexpr int kMinStretch = 15;  // the top row's stretching piece, at least
constexpr int kPageAreaWidth = 510;
constexpr int kTabSize = 120;
constexpr int kTabCaptionCentreX = 57;
constexpr int kTabCaptionTopY = 92;
// wxTRANSLATE only marks the text for the catalogs. The lookup happens in wxGetTranslation when
// the banner is built, because no catalog is loaded yet when this constant is initialised.
const char* const kProgramVersion = wxTRANSLATE("1.0.14.alpha");

wxBitmap scaled(const char* name, int width, int height) {
    wxBitmap bitmap = load_resource_bitmap(name);
    // A bitmap that failed to load goes back as it is, since converting an invalid one to an image
    // is an error in wx.
    if (!bitmap.IsOk())
        return bitmap;
    if (bitmap.GetWidth() == width && bitmap.GetHeight() == height)
        return bitmap;
    return wxBitmap(bitmap.ConvertToImage().Scale(width, height));
}

// Scaling to the requested size lets one resource serve several places: the left border is drawn
// 38 high in the top row and 586 high beside the page area.
wxStaticBitmap* border_piece(wxWindow* parent, const char* name, int width, int height) {
    return new wxStaticBitmap(parent, wxID_ANY, scaled(name, width, height), wxDefaultPosition,
                              wxSize(width, height), 0, "staticBitmap");
}

wxPanel* blank_panel(wxWindow* parent, int width, int height) {
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(width, height), wxNO_BORDER, "panel");
    // The ground the tab and frame artwork is drawn on, not the theme's grey.
    panel->SetBackgroundColour(wxColour(0xEE, 0xF1, 0xF6));
    return panel;
}

layout_Tab* make_tab(wxWindow* parent, int page, const char* bitmap_stem, const wxString& caption,
                     const std::function<void(int)>& on_select) {
    // The stem names three bitmaps, one for each look of the tab: "IDR_TAB_TIME" loads
    // IDR_TAB_TIME_OUT, IDR_TAB_TIME_OVER and IDR_TAB_TIME_DOWN.
    wxString stem(bitmap_stem);
    return new layout_Tab(parent, wxSize(kTabSize, kTabSize), page, load_resource_bitmap(stem + "_OUT"),
                          load_resource_bitmap(stem + "_OVER"), load_resource_bitmap(stem + "_DOWN"), caption,
                          kTabCaptionCentreX, kTabCaptionTopY, *wxBLACK, on_select);
}

}  // namespace

// The whole code is compared, so "de_AT" or a plain "de" gets the default metrics.
chrome_text_metrics chrome_text_metrics_for(const wxString& language) {
    // Longer German and French captions need the smaller font to fit.
    if (language == "de_DE" || language == "fr_FR")
        return {9, 44, 11, 10};
    return {11, 44, 10, 10};
}

// The frame owns all that is built here. The returned pointers are for access only and must not be
// deleted or used after the frame is gone.
main_frame_chrome build_main_frame_chrome(wxFrame* frame, const wxString& language, int settings_page,
                                          const chrome_callbacks& callbacks) {
    main_frame_chrome c;
    const chrome_text_metrics metrics = chrome_text_metrics_for(language);

    auto* whole = new wxBoxSizer(wxVERTICAL);

    // Banner row.
    auto* banner_row = new wxBoxSizer(wxHORIZONTAL);
    banner_row->SetMinSize(kWidth, kBannerHeight);
    // Fetched once so that the banner and its tooltip name the same address.
    const wxString address = home_page_address();
    c.banner = new layout_Banner(frame, wxSize(kWidth, kBannerHeight), load_resource_bitmap("IDR_BANNER"),
                                 wxGetTranslation(kProgramVersion), address, wxColour(28, 63, 149),
                                 wxPoint(254, 70), wxPoint(254, 85), wxPoint(459, 70),
                                 {_("Version "), _("Model "), _("Firmware Version ")});
    c.banner->SetToolTip(wxString::Format(_("Visit the Halvex home page at %s"), address));
    banner_row->Add(c.banner, 0);
    whole->Add(banner_row, 0);

    auto* lower = new wxBoxSizer(wxHORIZONTAL);

    // Tab column: Date Time, Settings, Option between two blank fillers.
    auto* tab_column = new wxBoxSizer(wxVERTICAL);
    tab_column->SetMinSize(kTabColumnWidth, kLowerHeight);
    c.tabs[TAB_DATE_TIME] = make_tab(frame, PAGE_TIME, "IDR_TAB_TIME", _("Date Time"), callbacks.tab_selected);
    // The page behind this tab is the caller's choice, while the other two tabs have fixed pages.
    c.tabs[TAB_SETTINGS] =
        make_tab(frame, settings_page, "IDR_TAB_SETTINGS", _("Settings"), callbacks.tab_selected);
    c.tabs[TAB_OPTION] = make_tab(frame, PAGE_OPTION, "IDR_TAB_OPTION", _("Option"), callbacks.tab_selected);
    // Both fillers have proportion 1 and share what the tabs leave: 586 - 3 * 120 = 226, so 113
    // each. This centres the tabs, and the heights 15 and 80 are only minimums.
    tab_column->Add(blank_panel(frame, kTabColumnWidth, 15), 1, wxEXPAND);
    tab_column->Add(c.tabs[TAB_DATE_TIME], 0);
    tab_column->Add(c.tabs[TAB_SETTINGS], 0);
    tab_column->Add(c.tabs[TAB_OPTION], 0);
    tab_column->Add(blank_panel(frame, kTabColumnWidth, 80), 1, wxEXPAND);
    lower->Add(tab_column, 0);

    // Page column: top row, middle with the page area, bottom row.
    auto* page_column = new wxBoxSizer(wxVERTICAL);
    page_column->SetMinSize(kPageColumnWidth, kLowerHeight);

    c.top_row = new wxBoxSizer(wxHORIZONTAL);
    // The 15 is only a floor; the pieces of 38 decide the row's height.
    c.top_row->SetMinSize(kPageColumnWidth, kBorder);
    c.top_row->Add(border_piece(frame, "IDR_PAGE_BORDER_LEFT", kBorder, kTopRowHeight), 0);
    c.top_row->Add(new layout_Img(frame, wxSize(kBorder, kTopRowHeight), load_resource_bitmap("IDR_PAGE_BORDER_TOP")),
                   0);
    // Lamps and texts are both indexed by the status number, so their order must match: 0
    // connected, 1 disconnected, 2 no card. The warning lamp serves state 2 and state 4.
    std::array<wxBitmap, STATUS_STATE_COUNT> lamps{
        load_resource_bitmap("IDR_STATUS_CONNECTED"), load_resource_bitmap("IDR_STATUS_DISCONNECTED"),
        load_resource_bitmap("IDR_STATUS_WARNING"), load_resource_bitmap("IDR_STATUS_TICK"),
        load_resource_bitmap("IDR_STATUS_WARNING")};
    // Texts of states 3 and 4 belong to the shown page; the strip's own are never shown.
    std::array<wxString, STATUS_STATE_COUNT> texts{_("DVR Connected"), _("DVR Disconnected"),
                                                   _("No SD Card Detected"), wxString(), wxString()};
    c.status_strip = new layout_Status(frame, wxSize(kStatusWidth, kTopRowHeight), lamps, texts, metrics.text_x,
                                       metrics.status_text_y, *wxBLACK, metrics.point_size);
    c.top_row->Add(c.status_strip, 0);
    // The stretching piece pushes the sync button and the right border to the right edge.
    c.top_row->Add(new layout_Img(frame, wxDefaultSize, load_resource_bitmap("IDR_PAGE_BORDER_TOP")), 1, wxEXPAND);
    // Starts without a caption. The limit set below works out as 540 - 3 * 15 - 250 - 15 = 230
    // pixels, where the three 15s are the left border, the fixed top piece and the right border.
    c.sync_button = new layout_SyncButton(frame, load_resource_bitmap("IDR_SYNC_OUT"),
                                          load_resource_bitmap("IDR_SYNC_OVER"), load_resource_bitmap("IDR_SYNC_DOWN"),
                                          wxString(), *wxBLUE, metrics.text_x, metrics.sync_text_y,
                                          callbacks.sync_clicked, callbacks.sync_painted, metrics.point_size);
    // What the row leaves the button: a long caption gets a smaller font
    // rather than push the right border piece off the window.
    c.sync_button->set_max_width(kPageColumnWidth - 3 * kBorder - kStatusWidth - kMinStretch);
    c.top_row->Add(c.sync_button, 0);
    c.top_row->Add(border_piece(frame, "IDR_PAGE_BORDER_RIGHT", kBorder, kTopRowHeight), 0);
    page_column->Add(c.top_row, 0);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    // This row asks for 586 by itself, so with the 38 above and the 15 below the page column needs
    // at least 639, more than its own minimum.
    middle->SetMinSize(kPageColumnWidth, kLowerHeight);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->SetMinSize(kBorder, kLowerHeight);
    left->Add(border_piece(frame, "IDR_PAGE_BORDER_LEFT", kBorder, kLowerHeight), 1, wxEXPAND);
    middle->Add(left, 0, wxEXPAND);
    // Left empty here and handed back for the caller to put the pages in.
    c.page_area = new wxBoxSizer(wxVERTICAL);
    c.page_area->SetMinSize(kPageAreaWidth, kLowerHeight);
    middle->Add(c.page_area, 1, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->SetMinSize(kBorder, kLowerHeight);
    right->Add(border_piece(frame, "IDR_PAGE_BORDER_RIGHT", kBorder, kLowerHeight), 1, wxEXPAND);
    middle->Add(right, 0, wxEXPAND);
    page_column->Add(middle, 1, wxEXPAND);

    auto* bottom_row = new wxBoxSizer(wxHORIZONTAL);
    bottom_row->SetMinSize(kPageColumnWidth, kBorder);
    bottom_row->Add(border_piece(frame, "IDR_PAGE_BORDER_BOTTOM_LEFT", kBorder, kBorder), 0);
    bottom_row->Add(border_piece(frame, "IDR_PAGE_BORDER_BOTTOM", kWidth, kBorder), 1, wxEXPAND);
    bottom_row->Add(border_piece(frame, "IDR_PAGE_BORDER_BOTTOM_RIGHT", kBorder, kBorder), 0);
    page_column->Add(bottom_row, 0);

    lower->Add(page_column, 1, wxEXPAND);
    whole->Add(lower, 1, wxEXPAND);
    // From here the frame owns the whole sizer tree, including top_row and page_area. SetSizer
    // does not resize the frame to fit its contents.
    frame->SetSizer(whole);
    return c;
}

}  // namespace hvx::setup
