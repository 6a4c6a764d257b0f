/*
 * Makes a private temporary prefix, exports it as TAVIRMO_PREFIX and opens the display. It then
 * shows Form1 with both timers off, pumping events until the picture box is as wide as the screen,
 * and hides the two quality notices. RemovePrefix deletes that directory again.
 */
#include "bench/bench_window.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/display.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "viewer/Form1.h"

namespace bench {
namespace {

// mkdtemp rewrites the XXXXXX in place, so this array must be writable; RemovePrefix later reads
// the created name from it.
char prefix[] = "/tmp/tavirmo-bench-XXXXXX";

}  // namespace

bool ShowViewer() {
    if (!mkdtemp(prefix)) return false;
    // The last argument 1 overwrites any value already set; this happens before the form is first
    // fetched.
    setenv("TAVIRMO_PREFIX", prefix, 1);
    if (!platform::OpenDisplay()) return false;
    // An end request from the viewer throws EndCalled out to whoever pumped events, rather than
    // returning normally.
    platform::SetEndHandler([] { throw EndCalled{}; });
    Form1Window& form = Form1();
    form.Timer1.SetEnabled(false);
    form.Timer2.SetEnabled(false);
    form.Show();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 5 ms for at most 10 seconds, comparing the picture's scale width with the
    // screen's pixel width as floats.
    while (form.Picture1.ScaleWidth() != static_cast<float>(platform::Screen.PixelWidth())) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        platform::DoEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    form.Foto_Orta_Mesaj.SetVisible(false);
    form.Foto_Dusuk_Mesaj.SetVisible(false);
    platform::DoEvents();
    return true;
}

void RemovePrefix() {
    std::error_code ignored;
    std::filesystem::remove_all(prefix, ignored);
}

}  // namespace bench
