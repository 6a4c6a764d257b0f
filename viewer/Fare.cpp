// The cursor position that mouse look works from, and placing the cursor.
#include "viewer/Fare.h"

#include "viewer/FareOgren.h"

namespace Fare {

platform::POINT CursorPoint;

void ReadCursor() { FareÖğren::GetCursorPos(&CursorPoint); }

void PlaceCursor(const std::int32_t& x, const std::int32_t& y) { SetCursorPos(x, y); }

}  // namespace Fare
