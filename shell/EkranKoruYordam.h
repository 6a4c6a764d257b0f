// Start-up: the screen-saver command line and its modes.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace EkranKoruYordam {

// The caption all of the program's windows carry; the single-instance test looks for it.
inline constexpr const char* kCaption = "Tavirmo Ekran Koruyucusu";

extern platform::HWND HostWindow;     // host window named on the command line
extern std::int16_t ScreenTwipsX;     // the screen's twips per pixel, as whole numbers
extern std::int16_t ScreenTwipsY;

void Main();
bool NotRunning(const std::string& caption);
void ChangePassword();

}  // namespace EkranKoruYordam
