// OpenGL set-up helpers of the viewer, and the drawing surface's wheel hook.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace GLinicializace {

// The window procedure that HookWheel replaced; 0 until then.
extern std::int32_t KeptWheelProc;

void SetupPixelFormat(platform::HDC hDC);
[[noreturn]] void FatalError(const std::string& text);
void SetupPalette(platform::HDC hDC);

void HookWheel(platform::HWND window);
void UnhookWheel(platform::HWND window);
platform::LRESULT WheelProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                            platform::LPARAM lParam);

}  // namespace GLinicializace
