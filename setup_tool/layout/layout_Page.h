#pragma once
// Base of every page of the main window (date and time, option, settings,
// profiles). A page is not a window: it owns the content of one scrolling
// panel and drives the widgets all pages share, the status strip, the sync
// button and its tab.

#include <cstdint>
#include <wx/string.h>

namespace hvx::setup {

class layout_ScolledPanel;
class layout_Status;
class layout_SyncButton;
class layout_Tab;

class layout_Page {
public:
    // None of the pointers is owned. The panel is a child window of the main
    // window and goes with it. Any of them may be null (a page built alone,
    // as in tests); the operations then leave that part out.
    layout_Page(layout_Status* status_strip, const wxString& done_text, const wxString& not_synced_text,
                layout_SyncButton* sync_button, const wxString& sync_caption, layout_Tab* tab,
                layout_ScolledPanel* panel);
    virtual ~layout_Page();

    layout_Page(const layout_Page&) = delete;
    layout_Page& operator=(const layout_Page&) = delete;

    // The page becomes the shown page: its panel is enabled or disabled by
    // the last status state, the sync button takes the page's caption, and
    // the panel is shown.
    virtual void activate();
    // Another page is shown: hide the panel.
    virtual void deactivate();
    // The page was shown or the window became active: focus the page's tab.
    virtual void take_focus();
    // A control of the page changed; pages with linked rows override this.
    virtual void update_dependents();
    // Stores the state (0 to 4, status_state.h) here and in the strip; the
    // strip shows its own text for 0 to 2 and this page's texts for 3 and 4.
    virtual void set_status(int state);
    // The sync button was clicked while this page was shown.
    virtual void sync();
    // Takes over the state a stand-in kept for this page before it was
    // built, without touching the strip.
    void restore_status_state(int state) { status_state_ = state; }

    // 0 profiles, 1 settings, 2 option, 3 date and time.
    std::uint8_t page_kind() const { return page_kind_; }
    int status_state() const { return status_state_; }
    layout_Status* status_strip() const { return status_strip_; }
    layout_SyncButton* sync_button() const { return sync_button_; }
    layout_Tab* tab() const { return tab_; }
    layout_ScolledPanel* panel() const { return panel_; }
    const wxString& sync_caption() const { return sync_caption_; }
    // The page's own texts for status states 3 (done) and 4 (not synced).
    const wxString& done_text() const { return done_text_; }
    const wxString& not_synced_text() const { return not_synced_text_; }

protected:
    void set_page_kind(std::uint8_t kind) { page_kind_ = kind; }

private:
    std::uint8_t page_kind_ = 0;
    int status_state_ = 1;
    layout_Status* status_strip_;
    wxString done_text_;
    wxString not_synced_text_;
    layout_SyncButton* sync_button_;
    wxString sync_caption_;
    layout_Tab* tab_;
    layout_ScolledPanel* panel_;
};

}  // namespace hvx::setup
