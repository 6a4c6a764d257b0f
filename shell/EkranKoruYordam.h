// Start-up: the screen-saver command line and its modes.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace EkranKoruYordam {

extern platform::HWND HostWindow;     // host window named on the command line
extern std::int16_t ScreenTwipsX;     // the screen's twips per pixel, as whole numbers
extern std::int16_t ScreenTwipsY;

void Main();
bool NotRunning(const std::string& caption);
void ChangePassword();

// The preview picture's hook (the preview window FrmOnizleme uses these).
extern platform::RECT HostClientRect;   // the host window's client rectangle
extern bool PreviewAttached;            // true while the preview picture sits in the host window
extern std::int32_t KeptPreviewProc;    // the picture's window procedure before HookPreview; 0: none
void HookPreview(const platform::HWND& window);
void UnhookPreview(const platform::HWND& window);
platform::LRESULT PreviewProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                              platform::LPARAM lParam);

// Password, registry and install operations.
bool VerifyPassword();
bool PasswordInUse();
std::string ReadRegistryValue(std::int32_t rootKey, const std::string& subKey, const std::string& valueName);

}  // namespace EkranKoruYordam
