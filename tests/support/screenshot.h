// What the X server shows in a rectangle of a window (the root for a screenshot of the screen), as
// 0xRRGGBB per pixel, rows from the top.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/xlib.h"

namespace testsupport {

struct Screenshot {
    int width = 0, height = 0;
    std::vector<unsigned long> rgb;
    unsigned long At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
    bool Empty() const { return rgb.empty(); }
};

// An 8-bit channel from a pixel and the visual's mask for it.
inline int ChannelOf(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

// Empty when the server cannot give the rectangle (a window gone or not viewable).
inline Screenshot Grab(Display* dpy, Window w, int x, int y, int width, int height) {
    Screenshot shot;
    XImage* image = XGetImage(dpy, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                              ZPixmap);
    if (!image) return shot;
    shot.width = width;
    shot.height = height;
    shot.rgb.reserve(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long p = XGetPixel(image, column, row);
            shot.rgb.push_back(static_cast<unsigned long>(ChannelOf(p, image->red_mask)) << 16 |
                               static_cast<unsigned long>(ChannelOf(p, image->green_mask)) << 8 |
                               static_cast<unsigned long>(ChannelOf(p, image->blue_mask)));
        }
    }
    XDestroyImage(image);
    return shot;
}

}  // namespace testsupport
