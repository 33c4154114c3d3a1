/*
 * Default behaviour of a page, which drives shared widgets it does not own. A status change is
 * stored and shown in the strip at once, but the panel is enabled or disabled only when the page
 * is next activated, from the stored state.
 */
#include "setup_tool/layout/layout_Page.h"

#include "setup_tool/layout/layout_ScolledPanel.h"
#include "setup_tool/layout/layout_Status.h"
#include "setup_tool/layout/layout_SyncButton.h"
#include "setup_tool/layout/layout_Tab.h"
#include "setup_tool/layout/status_state.h"

namespace hvx::setup {

layout_Page::layout_Page(layout_Status* status_strip, const wxString& done_text, const wxString& not_synced_text,
                         layout_SyncButton* sync_button, const wxString& sync_caption, layout_Tab* tab,
                         layout_ScolledPanel* panel)
    : status_strip_(status_strip),
      done_text_(done_text),
      not_synced_text_(not_synced_text),
      sync_button_(sync_button),
      sync_caption_(sync_caption),
      tab_(tab),
      panel_(panel) {}

layout_Page::~layout_Page() = default;

void layout_Page::activate() {
    if (panel_ != nullptr) {
        switch (status_state_) {
        case STATUS_CONNECTED:
        case STATUS_DONE:
        case STATUS_NOT_SYNCED:
            if (!panel_->IsEnabled())
                panel_->Enable();
            break;
        case STATUS_DISCONNECTED:
        case STATUS_NO_CARD:
            if (panel_->IsEnabled())
                panel_->Disable();
            break;
        // An unknown state leaves the panel as it was.
        default:
            break;
        }
    }
    if (sync_button_ != nullptr)
        sync_button_->set_caption(sync_caption_);
    if (panel_ != nullptr)
        panel_->Show();
}

void layout_Page::deactivate() {
    // Only hides the panel; its enabled setting stays until the next activation.
    if (panel_ != nullptr)
        panel_->Hide();
}

void layout_Page::take_focus() {
    if (tab_ != nullptr)
        tab_->SetFocus();
}

// Does nothing by default, so a page without linked rows need not override it.
void layout_Page::update_dependents() {}

void layout_Page::set_status(int state) {
    // Stored before the strip is checked, so a page without a strip still remembers its state for
    // activation.
    status_state_ = state;
    if (status_strip_ == nullptr)
        return;
    status_strip_->set_state(state);
    if (state == STATUS_DONE)
        status_strip_->set_shown_text(done_text_);
    else if (state == STATUS_NOT_SYNCED)
        status_strip_->set_shown_text(not_synced_text_);
    else
        status_strip_->set_shown_text(status_strip_->text_of_state(state));
}

void layout_Page::sync() {}

}  // namespace hvx::setup
