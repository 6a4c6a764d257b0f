// The cursor position that mouse look works from, and placing the cursor.
#pragma once
#include <cstdint>

#include "platform/cursor.h"
#include "platform/types.h"

namespace Fare {

// SetCursorPos is declared here for the whole program.
using platform::SetCursorPos;

// The cursor in screen pixels (negative left of or above the primary screen); (0, 0) until first read.
extern platform::POINT CursorPoint;

// Reads the cursor into CursorPoint. A failed reading goes unnoticed and leaves the point as it was.
void ReadCursor();
// Puts the cursor at (x, y) in screen pixels; CursorPoint keeps its value until the next ReadCursor.
void PlaceCursor(const std::int32_t& x, const std::int32_t& y);

}  // namespace Fare
