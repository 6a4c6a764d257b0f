/*
 * Moves and reads the real pointer through one second X connection, opened on the first call and
 * kept for the run; each move ends with XSync, so it has reached the server before returning.
 */
#include "pointer.h"


#include "support/xserver.h"

namespace mouselooktest {

namespace {

Display* Other() {
    static testsupport::OtherClient other;
    return other.dpy();
}

}  // namespace

void PutPointer(int x, int y) {
    Display* dpy = Other();
    XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, x, y);
    XSync(dpy, False);
}

void MovePointer(int x, int y) {
    Display* dpy = Other();
    // Screen -1 makes XTest use the screen the pointer is on now.
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XSync(dpy, False);
}

platform::POINT PointerAt() {
    Display* dpy = Other();
    Window root, child;
    int rootX = -1, rootY = -1, winX, winY;
    unsigned mask;
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    return {rootX, rootY};
}

}  // namespace mouselooktest
