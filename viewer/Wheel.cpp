// The wheel's zoom step: one message, one step of 4 degrees, whatever distance it reports.
#include <cstdint>

#include "viewer/Form1.h"

namespace {

constexpr std::int32_t kWheelStep = 4;

}  // namespace

void Form1Window::scroll_move(std::int32_t wParam) {
    // The signed distance fills the high word, so the whole wParam is negative exactly when the wheel
    // turned towards the user; the button and key flags of the low word never change that.
    if (wParam < 0) {
        View.FieldOfView += kWheelStep;  // zoom out
        if (View.FieldOfView > kWidestView) View.FieldOfView = kWidestView;
    } else {
        View.FieldOfView -= kWheelStep;  // zoom in
        if (View.FieldOfView < kNarrowestView) View.FieldOfView = kNarrowestView;
    }
    // Full redraw for the new projection, on every message, also when a limit held the value. A failure
    // here passes to WheelProc, which still hands the message on.
    otoc();
    Pohled();
    Picture1_Paint();
}
