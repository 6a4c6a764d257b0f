// The program on desktops as users run it: under real window managers on a private X server, beside
// panels and docks, and under a burst of keys.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/xlib.h"
#include "support/screenshot.h"
#include "support/xserver.h"

namespace desktoptest {

using namespace std::chrono_literals;
using testsupport::ChildrenOf;
using testsupport::PropertyLongs;

inline constexpr const char* kCaption = "Tavirmo Ekran Koruyucusu";

// A connection to a display that X errors do not end (windows of the program come and go meanwhile).
class Connection {
public:
    explicit Connection(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Connection() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* dpy() const { return dpy_; }
    Window root() const { return DefaultRootWindow(dpy_); }
    int width() const { return DisplayWidth(dpy_, DefaultScreen(dpy_)); }
    int height() const { return DisplayHeight(dpy_, DefaultScreen(dpy_)); }

private:
    Display* dpy_;
};

inline bool Viewable(Display* dpy, Window w) {
    XWindowAttributes a;
    return w != 0 && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

// The first window below w, window managers' frames included, that the predicate accepts; 0 when none.
inline Window FindBelow(Display* dpy, Window w, const std::function<bool(Window)>& accept, int depth = 4) {
    for (Window child : ChildrenOf(dpy, w))
        if (accept(child)) return child;
    if (depth > 1)
        for (Window child : ChildrenOf(dpy, w))
            if (Window found = FindBelow(dpy, child, accept, depth - 1)) return found;
    return 0;
}

inline std::string NameOf(Display* dpy, Window w) {
    char* name = nullptr;
    std::string out;
    if (XFetchName(dpy, w, &name) && name) out = name;
    if (name) XFree(name);
    return out;
}

inline Window FindByName(Display* dpy, const std::string& caption) {
    return FindBelow(dpy, DefaultRootWindow(dpy), [&](Window w) { return NameOf(dpy, w) == caption; });
}

// The viewer's quality notices, 610 x 80, children of its drawing surface: whether one is there at all,
// and whether one shows.
inline constexpr int kNoticeWidth = 610, kNoticeHeight = 80;
inline Window FindNotice(Display* dpy, Window viewer, bool shown) {
    return FindBelow(dpy, viewer, [&](Window w) {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, w, &a) && a.width == kNoticeWidth && a.height == kNoticeHeight &&
               (!shown || a.map_state == IsViewable);
    });
}
inline bool NoticeShows(Display* dpy, Window viewer) { return FindNotice(dpy, viewer, true) != 0; }
inline bool NoticeHidden(Display* dpy, Window viewer) {
    return FindNotice(dpy, viewer, false) != 0 && !NoticeShows(dpy, viewer);
}

// The share of pixels in a screenshot that the predicate accepts.
inline double Share(const testsupport::Screenshot& shot, const std::function<bool(int, int)>& accept) {
    if (shot.Empty()) return 0;
    int n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) n += accept(x, y);
    return static_cast<double>(n) / (static_cast<double>(shot.width) * shot.height);
}

}  // namespace desktoptest
