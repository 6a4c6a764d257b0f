// Mouse look: the cursor's travel turns the view, and near an edge the cursor goes back to the centre
// of the window so the mouse never runs out of room. The window covers the screen from its top left
// corner, so window pixels and screen pixels are the same numbers.
#include <cstdint>

#include "platform/convert.h"
#include "platform/errors.h"
#include "viewer/Fare.h"
#include "viewer/Form1.h"

namespace {

constexpr double kPixelsPerDegree = 8;     // a true division: fractions of a degree count
constexpr std::int32_t kEdgeMargin = 5;    // pixels; both edge comparisons are strict

std::int32_t Centre(float extent) {
    return static_cast<std::int32_t>(platform::RoundHalfEven(static_cast<double>(extent) / 2));
}

// Puts the cursor at the window's centre and makes that the sample.
void Recentre(const Form1Window& form, std::int32_t& x, std::int32_t& y) {
    const std::int32_t cx = Centre(form.ScaleWidth());
    const std::int32_t cy = Centre(form.ScaleHeight());
    Fare::SetCursorPos(cx, cy);  // a failure goes unnoticed; the next reading tells where it really is
    x = cx;
    y = cy;
}

// Turns an angle by one eighth of the travel, in double, kept as single and within a turn.
float Turned(float angle, float last, std::int32_t now) {
    return WithinATurn(
        static_cast<float>(static_cast<double>(angle) - (static_cast<double>(last) - now) / kPixelsPerDegree));
}

}  // namespace

// Shared by the six picture boxes. The position the event reports is not used: the step works from the
// cursor read at the end of the step before, whatever control or scale the event came through.
void Form1Window::Picture_MouseMove() {
    platform::ResumeNext([&] { opengl_hareket(Fare::CursorPoint.x, Fare::CursorPoint.y); });
    View.TourCounter = 0;  // the tour starts again from its beginning once the mouse rests
}

// x and y are CursorPoint's own fields: a recentring writes the centre straight into it.
void Form1Window::opengl_hareket(std::int32_t& x, std::int32_t& y) {
    View.Yaw = Turned(View.Yaw, View.LastCursorX, x);
    View.Pitch = Turned(View.Pitch, View.LastCursorY, y);

    // W and H are read at every use. After an x recentring y is the centre, so a step places the
    // cursor at most once.
    if (x < kEdgeMargin || x > static_cast<double>(ScaleWidth()) - kEdgeMargin) Recentre(*this, x, y);
    if (y < kEdgeMargin || y > static_cast<double>(ScaleHeight()) - kEdgeMargin) Recentre(*this, x, y);

    View.LastCursorX = static_cast<float>(x);
    View.LastCursorY = static_cast<float>(y);
    ReplayScene();
    Fare::ReadCursor();
}
