/*
 * Shows the product, version and legal texts in one of two forms. ShowAbout asks the configuration
 * first: it either opens the splash window and returns, or builds CAboutDlg on the stack and runs
 * it modally. Both forms get the product and legal texts from CKvConfigInfo and the version line
 * from CKvResource.
 */
#include "updater/app/ui/kv_about.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_text.h"
#include "updater/app/ui/kv_splash_wnd.h"
#include "updater/app/ui/kv_ui_resources.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace hvx::updater {

CAboutDlg::CAboutDlg(CKvResource& resource, CKvConfigInfo& config, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxEmptyString) {
    std::string title = resource.GetTitle(), format;
    if (!title.empty() && resource.LoadString(3101, format) == 0)
        SetTitle(ToWx(FormatText(format, {title})));
    else
        SetTitle("About ");

    std::string product, legal;
    config.ProductText(product);
    config.LegalNoticeText(legal);

    wxBitmap icon = LoadResourceBitmap(resource.Module(), "ICON", 104);
    // An icon of 48 by 48, say, is scaled to 32 by 32; a failed load skips this and leaves a blank
    // bitmap in the row.
    if (icon.IsOk() && (icon.GetWidth() != 32 || icon.GetHeight() != 32))
        icon = wxBitmap(icon.ConvertToImage().Scale(32, 32, wxIMAGE_QUALITY_HIGH));

    auto* texts = new wxBoxSizer(wxVERTICAL);
    // Ids 175 and 178 are blank-padded; the padding would widen the box.
    auto text = [this](int id, const std::string& content) {
        // Created empty and filled with SetLabelText, which shows an ampersand as it is instead of
        // taking it for a mnemonic.
        auto* label = new wxStaticText(this, id, wxString());
        label->SetLabelText(ToWx(TrimLineEnds(content)));
        return label;
    };
    texts->Add(text(kIdProduct, product), 0, wxBOTTOM, 4);
    texts->Add(text(kIdVersion, resource.GetVersionLine()), 0, wxBOTTOM, 4);
    texts->Add(text(kIdLegal, legal), 0);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, kIdIcon, icon.IsOk() ? icon : wxBitmap(32, 32)), 0, wxALL, 10);
    row->Add(texts, 1, wxALL, 10);
    auto* ok = new wxButton(this, kIdOk, "OK");
    row->Add(ok, 0, wxALL, 10);
    ok->SetDefault();
    // kIdOk is 1, not wxID_OK, so the dialog must be told that this button, and Escape with it,
    // ends ShowModal.
    SetAffirmativeId(kIdOk);
    SetEscapeId(kIdOk);

    SetSizerAndFit(row);
    CentreOnParent();
}

void ShowAbout(CKvResource& resource, CKvConfigInfo& config, wxWindow* parent) {
    if (config.SplashAboutBox()) {
        std::string product, legal;
        config.ProductText(product);
        config.LegalNoticeText(legal);
        CKvSplashWnd::OpenSplash(5000, resource.Module(), config.SplashBitmapId(), product, legal,
                                 resource.GetVersionLine(), parent);
        return;
    }
    CAboutDlg dialog(resource, config, parent);
    dialog.ShowModal();
}

}  // namespace hvx::updater
