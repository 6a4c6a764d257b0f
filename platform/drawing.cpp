#include "platform/drawing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/display.h"

namespace platform {
namespace {

constexpr int kFullCircle = 360 * 64;  // X arcs count in 64ths of a degree

// One graphics context for all drawing: made on the root window, so it serves every drawable of the
// screen's default depth, and freed with the connection.
GC drawingGc = nullptr;

void ForgetGc() {
    if (drawingGc) XFreeGC(Dpy(), drawingGc);
    drawingGc = nullptr;
}

GC Gc() {
    if (!drawingGc) {
        ForgetAtClose(ForgetGc);
        drawingGc = XCreateGC(Dpy(), Root(), 0, nullptr);
    }
    return drawingGc;
}

GC GcIn(unsigned long rgb) {
    GC gc = Gc();
    XSetForeground(Dpy(), gc, ScreenPixel(rgb));
    return gc;
}

// The 8-bit value of a channel placed in the bits of its mask.
unsigned long PlaceChannel(unsigned value8, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    int bits = 0;
    while ((mask >> (shift + bits)) & 1) ++bits;
    const unsigned long v = bits >= 8 ? static_cast<unsigned long>(value8) << (bits - 8) : value8 >> (8 - bits);
    return (v << shift) & mask;
}

unsigned long PixelFor(const Visual* visual, unsigned long rgb) {
    return PlaceChannel((rgb >> 16) & 0xFF, visual->red_mask) | PlaceChannel((rgb >> 8) & 0xFF, visual->green_mask) |
           PlaceChannel(rgb & 0xFF, visual->blue_mask);
}

// The border's colours: shadow and dark shadow above and left, highlight and light below and right.
constexpr unsigned long kBorderShadow = 0x808080;
constexpr unsigned long kBorderDarkShadow = 0x404040;
constexpr unsigned long kBorderHighlight = 0xFFFFFF;
constexpr unsigned long kBorderLight = 0xD4D0C8;

}  // namespace

unsigned long ScreenPixel(unsigned long rgb) { return PixelFor(DefaultVisual(Dpy(), ScreenNumber()), rgb); }

void FillRect(unsigned long drawable, int x, int y, int width, int height, unsigned long rgb) {
    if (width <= 0 || height <= 0) return;
    XFillRectangle(Dpy(), drawable, GcIn(rgb), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void FillDisc(unsigned long drawable, int x, int y, int diameter, unsigned long rgb) {
    const auto side = static_cast<unsigned>(diameter);
    XFillArc(Dpy(), drawable, GcIn(rgb), x, y, side, side, 0, kFullCircle);
}

void DrawLine(unsigned long drawable, int x1, int y1, int x2, int y2, int thickness, unsigned long rgb) {
    GC gc = GcIn(rgb);
    XSetLineAttributes(Dpy(), gc, static_cast<unsigned>(thickness), LineSolid, CapRound, JoinRound);
    XDrawLine(Dpy(), drawable, gc, x1, y1, x2, y2);
    XSetLineAttributes(Dpy(), gc, 1, LineSolid, CapButt, JoinMiter);
}

void DrawSunkenBorder(unsigned long drawable, int w, int h) {
    FillRect(drawable, 0, 0, w, 1, kBorderShadow);
    FillRect(drawable, 0, 0, 1, h, kBorderShadow);
    FillRect(drawable, 1, 1, w - 2, 1, kBorderDarkShadow);
    FillRect(drawable, 1, 1, 1, h - 2, kBorderDarkShadow);
    FillRect(drawable, 0, h - 1, w, 1, kBorderHighlight);
    FillRect(drawable, w - 1, 0, 1, h, kBorderHighlight);
    FillRect(drawable, 1, h - 2, w - 2, 1, kBorderLight);
    FillRect(drawable, w - 2, 1, 1, h - 2, kBorderLight);
}

unsigned long CreatePixmap(int width, int height) {
    return XCreatePixmap(Dpy(), Root(), static_cast<unsigned>(width), static_cast<unsigned>(height),
                         static_cast<unsigned>(DefaultDepth(Dpy(), ScreenNumber())));
}

unsigned long UploadPicture(const Picture& picture) {
    if (picture.Empty()) return 0;
    Display* d = Dpy();
    const int screen = ScreenNumber();
    Visual* visual = DefaultVisual(d, screen);
    const auto depth = static_cast<unsigned>(DefaultDepth(d, screen));
    const auto width = static_cast<unsigned>(picture.width), height = static_cast<unsigned>(picture.height);
    XImage* image = XCreateImage(d, visual, depth, ZPixmap, 0, nullptr, width, height, 32, 0);
    if (!image) return 0;
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    const bool bgr = picture.layout == PixelLayout::BitmapRows;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* src = picture.Row(y);
        for (int x = 0; x < picture.width; ++x, src += 3) {
            const unsigned long red = bgr ? src[2] : src[0];
            const unsigned long blue = bgr ? src[0] : src[2];
            const unsigned long rgb = (red << 16) | (src[1] << 8) | blue;
            XPutPixel(image, x, y, PixelFor(visual, rgb));
        }
    }
    const Pixmap pixmap = CreatePixmap(picture.width, picture.height);
    XPutImage(d, pixmap, Gc(), image, 0, 0, 0, 0, width, height);
    XDestroyImage(image);  // frees the data too
    return pixmap;
}

void FreePixmap(unsigned long pixmap) {
    if (pixmap != 0 && DisplayOpen()) XFreePixmap(Dpy(), pixmap);
}

void CopyPixmap(unsigned long pixmap, unsigned long target, int width, int height, int x, int y) {
    if (width <= 0 || height <= 0) return;
    XCopyArea(Dpy(), pixmap, target, Gc(), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), x, y);
}

}  // namespace platform
