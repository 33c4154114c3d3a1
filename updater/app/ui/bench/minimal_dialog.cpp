// The yardstick of the start-up benchmark: a bare wx frame about the size of
// the updater's window, with one line of text so that, like the updater, it
// has something to paint beside its background.

#include <wx/wx.h>

namespace {

class MinimalApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Minimal Dialog", wxDefaultPosition, wxSize(780, 480));
        new wxStaticText(new wxPanel(frame), wxID_ANY, "Minimal Dialog", wxPoint(20, 20));
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(MinimalApp);
