// Hiding and showing the mouse cursor.
#pragma once
#include "platform/cursor.h"

namespace FareGösterGizle {

// ShowCursor is declared here for the whole program: 0 lowers the display counter, any other value
// raises it, and the cursor shows while the counter is 0 or more.
using platform::ShowCursor;

// One step down or up of the display counter; the counter that comes back is not looked at, so two
// hides need two reveals.
void HideCursor();
void RevealCursor();

}  // namespace FareGösterGizle
