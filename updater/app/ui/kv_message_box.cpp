#include "updater/app/ui/kv_message_box.h"

#include "updater/app/kv_application.h"
#include "updater/app/kv_resource.h"
#include "updater/app/ui/kv_ui_resources.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace hvx::updater {

namespace {

int caption_id(int type) {
    switch (type) {
    case kMessageError: return 4017;
    case kMessageInformation: return 4019;
    case kMessageWarning: return 4018;
    case kMessageQuestion: return 4020;
    default: return 0;
    }
}

wxArtID icon_art(int type) {
    switch (type) {
    case kMessageQuestion: return wxART_QUESTION;
    case kMessageWarning: return wxART_WARNING;
    case kMessageInformation: return wxART_INFORMATION;
    default: return wxART_ERROR;
    }
}

wxRect to_wx(const KvRect& r) { return wxRect(r.x, r.y, r.width, r.height); }

}  // namespace

int ShowMessage(CKvResource& resource, int type, const std::string& text, const std::string& details,
                wxWindow* parent) {
    // Every box is the program's own, with or without details: the system's
    // box on GTK labels its buttons from GTK's catalogs, in English here,
    // not from the program's string table.
    int id = caption_id(type);
    wxString caption = id ? LoadUiString(resource, id) : wxString();
    CKvMessageBox box(resource, type, std::string(caption.utf8_str()), text, details, parent);
    return box.Run();
}

CKvMessageBox::CKvMessageBox(CKvResource& resource, int type, const std::string& caption, const std::string& text,
                             const std::string& details, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, ToWx(caption), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      type_(type) {
    // 1. Button texts and the screen size.
    auto* ok = new wxButton(this, kIdOk, LoadUiString(resource, 4016));
    auto* yes = new wxButton(this, kIdYes, LoadUiString(resource, 4014));
    auto* no = new wxButton(this, kIdNo, LoadUiString(resource, 4015));
    auto* expand = new wxButton(this, kIdExpand, LoadUiString(resource, 4013));
    auto* collapse = new wxButton(this, kIdCollapse, LoadUiString(resource, 4012));
    wxSize buttonSize(75, 23);
    for (wxButton* b : {ok, yes, no, expand, collapse})
        buttonSize.IncTo(b->GetBestSize());

    wxBitmap iconBitmap = wxArtProvider::GetBitmap(icon_art(type), wxART_MESSAGE_BOX);
    auto* icon = new wxStaticBitmap(this, kIdIcon, iconBitmap);
    auto* mainText = new wxStaticText(this, kIdText, wxString());
    auto* detailsText = new wxStaticText(this, kIdDetails, wxString());
    auto* separator = new wxStaticLine(this, kIdSeparator);

    // 2. Text sizes: what a text control of the box asks for to show the
    // line, in its own font. The bare extent is not enough: GTK wants a pixel
    // more, and a size cut to the extent wraps the last word onto a hidden
    // line; glyphs from a fallback font (Chinese) make a line taller.
    MessageLayoutInput input;
    input.type = type;
    input.text = text;
    input.details = details;
    input.screenWidth = wxGetDisplaySize().GetWidth();
    input.icon = {iconBitmap.GetWidth(), iconBitmap.GetHeight()};
    input.button = {buttonSize.GetWidth(), buttonSize.GetHeight()};
    input.tabWidth = mainText->GetTextExtent("        ").GetWidth();
    input.measure = [mainText](const std::string& line) {
        mainText->SetLabelText(line.empty() ? wxString("Ag") : ToWx(line));
        wxSize best = mainText->GetBestSize();
        return KvSize{line.empty() ? 0 : best.GetWidth(), best.GetHeight()};
    };
    layout_ = ComputeMessageLayout(input);

    // 3-6. Place everything the layout computed. The texts come already
    // broken into rows, and '&' is shown, not taken as a mnemonic.
    icon->SetSize(to_wx(layout_.icon));
    mainText->SetLabelText(ToWx(layout_.shownText));
    mainText->SetSize(to_wx(layout_.text));
    detailsText->SetLabelText(ToWx(layout_.shownDetails));
    detailsText->SetSize(to_wx(layout_.details));
    separator->SetSize(to_wx(layout_.separator));
    for (std::size_t i = 0; i < layout_.buttonIds.size(); ++i)
        FindWindow(layout_.buttonIds[i])->SetSize(to_wx(layout_.buttons[i]));

    bool question = layout_.question, hasDetails = layout_.hasDetails;
    ok->Show(!question);
    ok->Enable(!question);
    yes->Show(question);
    yes->Enable(question);
    no->Show(question);
    no->Enable(question);
    expand->Show(hasDetails);
    expand->Enable(hasDetails);
    collapse->Show(false);
    collapse->Enable(false);
    detailsText->Show(hasDetails);

    // 7. Collapsed at first: the window ends at the separator.
    SetClientSize(layout_.clientWidth, layout_.collapsedHeight);
    SetAffirmativeId(question ? kIdYes : kIdOk);
    SetEscapeId(wxID_NONE);
    (question ? yes : ok)->SetDefault();
    CentreOnParent();

    Bind(wxEVT_BUTTON, &CKvMessageBox::OnButton, this);
    Bind(wxEVT_CLOSE_WINDOW, &CKvMessageBox::OnClose, this);
    // Escape closes like the close box: no button is pressed, so the result
    // stays 1 (wx would press the Yes button of a question instead).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Close();
        else
            event.Skip();
    });
}

int CKvMessageBox::Run() {
    ShowModal();
    return result_;
}

void CKvMessageBox::Expand() {
    SetClientSize(layout_.clientWidth, layout_.expandedHeight);
    FindWindow(kIdCollapse)->Show();
    FindWindow(kIdCollapse)->Enable();
    FindWindow(kIdExpand)->Hide();
}

void CKvMessageBox::Collapse() {
    SetClientSize(layout_.clientWidth, layout_.collapsedHeight);
    FindWindow(kIdExpand)->Show();
    FindWindow(kIdExpand)->Enable();
    FindWindow(kIdCollapse)->Hide();
}

void CKvMessageBox::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case kIdExpand: Expand(); break;
    case kIdCollapse: Collapse(); break;
    case kIdOk:
    case kIdYes:
    case kIdNo:
        result_ = event.GetId();
        EndModal(result_);
        break;
    default: event.Skip(); break;
    }
}

void CKvMessageBox::OnClose(wxCloseEvent&) {
    // Closing without a button keeps the initial result.
    if (IsModal())
        EndModal(result_);
    else
        Hide();
}

}  // namespace hvx::updater
