// The preview picture's window procedure: it keeps the host's close message from destroying the picture
// and takes the picture back into the hidden preview window instead.
#include "platform/windows.h"
#include "shell/EkranKoruYordam.h"
#include "shell/FrmOnizleme.h"

namespace EkranKoruYordam {

using namespace platform;

RECT HostClientRect;
bool PreviewAttached = false;
std::int32_t KeptPreviewProc = 0;

void HookPreview(const HWND& window) {
    KeptPreviewProc = SetWindowLongA(window, GWL_WNDPROC, AddressOf(&PreviewProc));
}

void UnhookPreview(const HWND& window) {
    // Only what HookPreview kept goes back, and only once.
    if (KeptPreviewProc == 0) return;
    SetWindowLongA(window, GWL_WNDPROC, KeptPreviewProc);
    KeptPreviewProc = 0;
}

LRESULT PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (KeptPreviewProc == 0) return 0;
    if (message == WM_CLOSE) {
        // Back into the hidden window; the watch notices the flag and ends the preview.
        SetParent(FrmÖnizleme().Picture1.hWnd(), FrmÖnizleme().hWnd());
        PreviewAttached = false;
        return 0;
    }
    return CallWindowProcA(KeptPreviewProc, window, message, wParam, lParam);
}

}  // namespace EkranKoruYordam
