#pragma once
// The three images of a skinned button or tab, one per visual state.

#include "setup_tool/layout/button_state.h"

#include <wx/bitmap.h>

namespace hvx::setup {

struct state_bitmaps {
    wxBitmap out;
    wxBitmap over;
    wxBitmap down;

    // The image `state` draws (see image_of_state).
    const wxBitmap& for_state(int state) const {
        const int image = image_of_state(state);
        return image == BUTTON_OVER ? over : image == BUTTON_DOWN ? down : out;
    }
};

}  // namespace hvx::setup
