#pragma once
// Base of every settings and profiles page: a white scrolling panel of rows
// whose choices make up the recorder's 48-byte settings block. It loads a
// block into the controls (apply_settings), reads one back
// (collect_settings) and sends it through the bridge (sync).

#include "setup_tool/layout/layout_Page.h"
#include "setup_tool/link/model_registry.h"
#include "setup_tool/pages/model_page_context.h"
#include "setup_tool/pages/settings_layouts.h"

#include <string>
#include <wx/font.h>

class wxGenericHyperlinkCtrl;
class wxStaticBitmap;
class wxStaticText;

namespace hvx::setup {

// Window ids the main window's event table knows.
inline constexpr int ID_SETTINGS_RADIO = 1003;
inline constexpr int ID_SCHEDULE_LINK = 1021;

class app_pageSettings : public layout_Page {
public:
    // Creates the page's panel (510 x 384, white) under the main window with
    // the descriptor's scroll step, and the hidden focus sink. The model's
    // constructor then builds the rows.
    app_pageSettings(const model_page_context& context, page_id index, const page_descriptor& descriptor,
                     setup::page_kind kind);
    ~app_pageSettings() override;

    // In states 0, 3 and 4 the focus sink takes the focus, else the tab.
    void take_focus() override;
    // Disconnected: back to the top of the page first.
    void set_status(int state) override;
    // Collects the block and hands it to the bridge, unless disconnected.
    void sync() override;

    // x of the row titles and of the options' column, by the language.
    virtual int title_x() const;
    virtual int option_x() const;
    virtual int option_gap() const;
    // The base stores nothing; each model fills the block from its rows.
    virtual void collect_settings(settings_block& block) const;
    // The base loads nothing; each model selects its rows, then updates dependents.
    virtual void apply_settings(const settings_block& block);

    page_id page_index() const { return index_; }
    wxLocale* locale() const { return locale_; }
    app_module_bridge* bridge() const { return bridge_; }
    wxStaticText* focus_sink() const { return focus_sink_; }
    // Default GUI font + 1 point, bold.
    const wxFont& title_font() const { return title_font_; }
    // "en_US", "de_DE", "fr_FR" when the locale is one of them, else empty.
    std::string column_language() const;

    // The "Edit..." link's two looks: usable (blue) or not (light grey, disabled).
    static void set_link_usable(wxGenericHyperlinkCtrl* link, bool usable);

protected:
    // The "Edit..." link on the panel, styled and disabled, not yet placed.
    wxGenericHyperlinkCtrl* create_edit_link();
    // After the last row: hides its separator, ends the content at its top
    // (`separator_y`), and hides and disables the panel until the page is shown.
    void finish_rows(wxStaticBitmap* last_separator, int separator_y);
    // Whether the content is already taller than the panel shows.
    bool content_scrolls() const;

private:
    page_id index_;
    wxLocale* locale_;
    app_module_bridge* bridge_;
    wxStaticText* focus_sink_ = nullptr;
    wxFont title_font_;
};

}  // namespace hvx::setup
