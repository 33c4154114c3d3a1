#pragma once
// Visual states of the bitmap buttons and tabs, one image each.

namespace hvx::setup {

enum button_state : int {
    BUTTON_OUT = 0,   // mouse elsewhere
    BUTTON_OVER = 1,  // mouse inside
    BUTTON_DOWN = 2,  // left button pressed inside
};

// The image a state draws: over and down their own, anything else the out image.
constexpr int image_of_state(int state) {
    return state == BUTTON_OVER || state == BUTTON_DOWN ? state : BUTTON_OUT;
}

}  // namespace hvx::setup
