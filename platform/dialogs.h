// Message boxes.
#pragma once
#include <string>
#include <string_view>

namespace platform {

constexpr int vbOK = 1;

// A modal box with the prompt, an OK button and, for style vbCritical (16), the critical-error icon.
// An empty title shows App.Title. Closes on Enter, Esc, a click on OK or a close request; returns vbOK.
// Timers and other windows keep being served while it waits.
int MsgBox(std::string_view prompt, int buttons = 0, std::string_view title = {});

// For tests: the window of the box that is showing now, 0 when none.
long CurrentMessageBoxWindow();
// For tests: the prompt of that box, empty when none shows.
std::string CurrentMessageBoxPrompt();

}  // namespace platform
