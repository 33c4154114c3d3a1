// A bare frame of the setup tool's size: the yardstick the start-up
// benchmark holds the setup tool against.

#include <wx/wx.h>

namespace {

class minimal_frame_app : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Minimal Frame", wxDefaultPosition, wxSize(660, 586));
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(minimal_frame_app);
