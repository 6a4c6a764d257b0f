// Shared helpers of the forms tests: the runtime's connection to the test server, pumping the message
// loop, and reading the screen back through a second client.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/fonts.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "support/xserver.h"

namespace formstest {

using namespace std::chrono_literals;

// Opens the runtime's connection once for the whole program.
class FormsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(platform::OpenDisplay()) << "these tests need $DISPLAY"; }
    void TearDown() override { platform::DoEvents(); }
};

// Runs the runtime's message loop until the predicate holds or the time is up (a deadline that only a
// hang misses).
inline bool PumpUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = 10000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        platform::DoEvents();
        if (predicate()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
}

// Waits until everything the server sent so far has been handled and the server has done what the
// handlers asked of it: where a test looks for something that must not have happened.
inline void Settle() {
    XSync(platform::Dpy(), False);
    platform::DoEvents();
    XSync(platform::Dpy(), False);
}

// Runs the loop until a timer of the given interval, started now, has fired: by then any running timer
// with a shorter interval has had its chance to fire too.
inline bool PumpPastInterval(unsigned intervalMs) {
    bool fired = false;
    const platform::TimerId marker = platform::CreateTimer([&] { fired = true; });
    platform::StartTimer(marker, intervalMs);
    const bool reached = PumpUntil([&] { return fired; });
    platform::DestroyTimer(marker);
    return reached;
}

// One pixel of a window as 0xRRGGBB, read by another client.
inline unsigned long PixelAt(Display* dpy, platform::HWND hwnd, int x, int y) {
    XSync(dpy, False);
    XImage* image = XGetImage(dpy, static_cast<Window>(static_cast<std::uint32_t>(hwnd)), x, y, 1, 1, AllPlanes,
                              ZPixmap);
    if (!image) return 0xFFFFFFFFul;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    Visual* v = DefaultVisual(dpy, DefaultScreen(dpy));
    auto channel = [p](unsigned long mask) {
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        return (p & mask) >> shift;
    };
    return (channel(v->red_mask) << 16) | (channel(v->green_mask) << 8) | channel(v->blue_mask);
}

// Counts the pixels of a window area that are darker than mid-grey (text, lines).
inline int DarkPixels(Display* dpy, platform::HWND hwnd, int x, int y, int w, int h) {
    XSync(dpy, False);
    XImage* image = XGetImage(dpy, static_cast<Window>(static_cast<std::uint32_t>(hwnd)), x, y,
                              static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return -1;
    int dark = 0;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const unsigned long p = XGetPixel(image, i, j);
            const unsigned long g = (p >> 8) & 0xFF;  // green channel on a 24-bit TrueColor visual
            if (g < 0x80) ++dark;
        }
    }
    XDestroyImage(image);
    return dark;
}

inline Window Xid(platform::HWND hwnd) { return static_cast<Window>(static_cast<std::uint32_t>(hwnd)); }

// Sends WM_DELETE_WINDOW to a window as a window manager or a host would.
inline void SendCloseRequest(Display* dpy, platform::HWND hwnd) { testsupport::SendCloseRequest(dpy, Xid(hwnd)); }

}  // namespace formstest
