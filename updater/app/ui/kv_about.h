#pragma once
// The About box: the About dialog, or the bitmap splash window when the
// configuration asks for it.

#include <wx/dialog.h>

class wxWindow;

namespace hvx::updater {

class CKvResource;
class CKvConfigInfo;

class CAboutDlg : public wxDialog {
public:
    enum { kIdIcon = 1005, kIdLegal = 1006, kIdProduct = 1007, kIdVersion = 1016, kIdOk = 1 };
    CAboutDlg(CKvResource& resource, CKvConfigInfo& config, wxWindow* parent);
};

// The About entry of the main dialog's system menu.
void ShowAbout(CKvResource& resource, CKvConfigInfo& config, wxWindow* parent);

}  // namespace hvx::updater
