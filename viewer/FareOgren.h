// The cursor's x or y alone, each read afresh.
#pragma once
#include <cstdint>

#include "platform/cursor.h"

namespace FareÖğren {

// GetCursorPos is declared here for the whole program.
using platform::GetCursorPos;

// Each reads the cursor into this module's own point (never into Fare::CursorPoint) and answers one
// coordinate in screen pixels; asking for both makes two readings.
std::int32_t CursorX();
std::int32_t CursorY();

}  // namespace FareÖğren
