// Declarations shared by the viewer's modules.
#pragma once
#include "platform/types.h"

namespace GLdeklarace {

// The active window that Timer1's watch remembered; 0 until the watch arms.
extern platform::HWND FirstActiveWindow;

}  // namespace GLdeklarace
