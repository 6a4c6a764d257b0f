// The message loop: X events become window messages; timers tick when nothing else waits.
//
// Order, as on Windows: input and sent messages first; WM_PAINT only when no input waits; a timer tick
// only when nothing else waits, never more than one pending per timer. Consecutive pointer motions that
// wait are folded into one WM_MOUSEMOVE at the latest position. The loop sleeps on the X connection and
// the next timer; it never spins.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/types.h"

namespace platform {

// Runs until QuitMessageLoop is called or keepRunning returns false (checked after every message).
void RunMessageLoop(const std::function<bool()>& keepRunning);
void QuitMessageLoop();

// Handles every message that waits now (X events, due timers) without sleeping; returns when none is left.
void DoEvents();

// Posts a message to be delivered from the loop.
void PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Asks for a WM_PAINT of the window (coalesced).
void InvalidateWindow(HWND hwnd);

// The state of Shift (1), Ctrl (2) and Alt (4) with the input message being handled.
std::int16_t CurrentShiftState();

// Translates an X keysym to a virtual-key code, 0 when it has none.
int VirtualKeyFromKeysym(unsigned long keysym);

}  // namespace platform
