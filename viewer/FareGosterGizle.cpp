// Hiding and showing the mouse cursor.
#include "viewer/FareGosterGizle.h"

namespace FareGösterGizle {

namespace {
constexpr platform::BOOL kHide = 0;
constexpr platform::BOOL kReveal = -1;  // any non-zero value raises the counter, as TRUE does
}  // namespace

void HideCursor() { ShowCursor(kHide); }

void RevealCursor() { ShowCursor(kReveal); }

}  // namespace FareGösterGizle
