// The mouse cursor: the display counter and the pointer position in screen pixels.
#pragma once
#include "platform/types.h"

namespace platform {

// Moves the display counter (starts at 0) down for FALSE and up for any other value; while it is below 0
// the program's windows show an invisible cursor. Returns the new counter.
int ShowCursor(BOOL show);
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// For the window code: applies the current cursor to a newly created window.
void ApplyCursor(HWND hwnd);

}  // namespace platform
