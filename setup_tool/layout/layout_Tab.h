#pragma once
// One page tab of the main window: a bitmap button with a centred caption,
// underlined while hovered. A click on a tab that is not selected reports the
// tab's index to the owner and latches the tab as selected; a selected tab
// ignores the mouse until the owner clears it.

#include "setup_tool/layout/erase_painting.h"
#include "setup_tool/layout/placed_text.h"
#include "setup_tool/layout/state_bitmaps.h"

#include <functional>
#include <vector>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/panel.h>

namespace hvx::setup {

class layout_Tab : public wxPanel {
public:
    // `on_select` stands for the owner's member function and receives the
    // tab index; it may be empty.
    layout_Tab(wxWindow* parent, const wxSize& size, int tab_index, const wxBitmap& out, const wxBitmap& over,
               const wxBitmap& down, const wxString& caption, int text_centre_x, int text_top_y,
               const wxColour& text_colour, std::function<void(int)> on_select);

    // Set by the owner when it switches tabs; each repaints the tab.
    void set_visual_state(int state);
    void set_selected(bool selected);
    int visual_state() const { return state_; }
    bool selected() const { return selected_; }

    // What the tab selects; the main window keeps the Settings tab's page here.
    void set_tab_index(int index) { tab_index_ = index; }
    int tab_index() const { return tab_index_; }
    const wxString& caption() const { return caption_; }
    // The caption where the tab draws it.
    std::vector<placed_text> text_boxes() const;

private:
    static constexpr int CAPTION_MARGIN = 2;
    fitted_line shown_caption() const;
    void on_erase_background(wxEraseEvent& event);
    void on_enter(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);

    int state_ = BUTTON_OUT;
    state_bitmaps images_;
    wxString caption_;
    int text_centre_x_;
    int text_top_y_;
    wxColour text_colour_;
    std::function<void(int)> on_select_;
    bool selected_ = false;
    int tab_index_;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace hvx::setup
