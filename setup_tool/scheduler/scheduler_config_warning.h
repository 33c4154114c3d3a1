#pragma once
// "Information": told when triggered recording is chosen with no trigger
// ticked. A plain dialog, so that a recorder pulled out can end it from code.

#include <wx/dialog.h>

namespace hvx::setup {

class scheduler_config_warning : public wxDialog {
public:
    explicit scheduler_config_warning(wxWindow* task_dialog);
};

}  // namespace hvx::setup
