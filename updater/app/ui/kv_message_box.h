#pragma once
// The program's message box, CKvMessageBox, in the program's language:
// with a collapsible "Details" area when there are details.

#include "updater/app/kv_message_layout.h"

#include <wx/dialog.h>

#include <string>

class wxButton;
class wxStaticBitmap;
class wxStaticText;
class wxWindow;

namespace hvx::updater {

class CKvResource;

// Returns the pressed button's id: 1 (OK), 6 (Yes) or 7 (No).
int ShowMessage(CKvResource& resource, int type, const std::string& text, const std::string& details,
                wxWindow* parent);

class CKvMessageBox : public wxDialog {
public:
    enum { kIdIcon = 1000, kIdText = 1001, kIdDetails = 1010, kIdSeparator = 1013, kIdOk = 1, kIdYes = 6,
           kIdNo = 7, kIdCollapse = 1008, kIdExpand = 1009 };

    CKvMessageBox(CKvResource& resource, int type, const std::string& caption, const std::string& text,
                  const std::string& details, wxWindow* parent);

    // Runs modally; the id of the button that closed it, 1 when none did.
    int Run();
    int Result() const { return result_; }
    const MessageLayout& Layout() const { return layout_; }
    void Expand();
    void Collapse();

private:
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    int type_;
    int result_ = kIdOk;
    MessageLayout layout_;
};

}  // namespace hvx::updater
