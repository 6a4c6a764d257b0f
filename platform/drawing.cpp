/*
 * Draws in 0xRRGGBB colours on X drawables of the screen's default depth through one graphics
 * context that is made on first use and shared by every call. Each fill or line first sets that
 * context's foreground with ScreenPixel and then sends its request, so the colour set last stays
 * in the context afterwards. Gc registers ForgetGc with ForgetAtClose, which lets CloseDisplay
 * free the context while the connection is still open. UploadPicture turns a picture's three-byte
 * pixels into a client-side XImage and then copies it into a new pixmap with that same context.
 */
#include "platform/drawing.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/colour.h"
#include "platform/display.h"

namespace platform {
namespace {

constexpr int kFullCircle = 360 * 64;  // X arcs count in 64ths of a degree

// One graphics context for all drawing: made on the root window, so it serves every drawable of the
// screen's default depth, and freed with the connection.
GC drawingGc = nullptr;

// CloseDisplay runs this before it closes the connection, so XFreeGC still has a server to reach;
// the null makes the next Gc build a fresh context on the next connection.
void ForgetGc() {
    if (drawingGc) XFreeGC(Dpy(), drawingGc);
    drawingGc = nullptr;
}

// Registers before it creates the context, as ForgetAtClose asks; registering again on a later
// connection is harmless because duplicates are ignored.
GC Gc() {
    if (!drawingGc) {
        ForgetAtClose(ForgetGc);
        drawingGc = XCreateGC(Dpy(), Root(), 0, nullptr);
    }
    return drawingGc;
}

// The foreground stays set in the shared context, so a caller must draw before any other call sets
// a new colour.
GC GcIn(unsigned long rgb) {
    GC gc = Gc();
    XSetForeground(Dpy(), gc, ScreenPixel(rgb));
    return gc;
}

// The border's colours: shadow and dark shadow above and left, highlight and light below and right.
constexpr unsigned long kBorderShadow = 0x808080;
constexpr unsigned long kBorderDarkShadow = 0x404040;
constexpr unsigned long kBorderHighlight = 0xFFFFFF;
constexpr unsigned long kBorderLight = 0xD4D0C8;

}  // namespace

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
    // Puts back width 1 with butt caps and miter joins, so a thick round line does not carry into
    // later uses of the shared context.
    XSetLineAttributes(Dpy(), gc, 1, LineSolid, CapButt, JoinMiter);
}

// With w=10 and h=6, the top rows y=0 and y=1 take shadow and dark shadow, and the bottom rows y=5
// and y=4 take highlight and light.
void DrawSunkenBorder(unsigned long drawable, int w, int h) {
    FillRect(drawable, 0, 0, w, 1, kBorderShadow);
    FillRect(drawable, 0, 0, 1, h, kBorderShadow);
    FillRect(drawable, 1, 1, w - 2, 1, kBorderDarkShadow);
    FillRect(drawable, 1, 1, 1, h - 2, kBorderDarkShadow);
    // The highlight lines come after the shadow lines, so the corner pixels at (0,h-1) and (w-1,0)
    // end up in the highlight colour.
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
    // The data pointer is null and bytes_per_line is 0, so Xlib works out the padded row length;
    // the buffer is allocated on the next line from that length.
    XImage* image = XCreateImage(d, visual, depth, ZPixmap, 0, nullptr, width, height, 32, 0);
    if (!image) return 0;
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    // BitmapRows keeps each pixel as blue, green, red, so bytes 0 and 2 trade places before they
    // go to places.Of.
    const bool bgr = picture.layout == PixelLayout::BitmapRows;
    const PixelPlaces places(visual);
    // Pixels of 32 bits in this machine's byte order are stored as they are; any other format goes
    // through Xlib one pixel at a time.
    const bool nativeWords = image->bits_per_pixel == 32 &&
                             image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* src = picture.Row(y);
        // Each row starts at bytes_per_line, which may be larger than width times the bytes per
        // pixel because of padding.
        char* const line = image->data + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->bytes_per_line);
        auto* words = reinterpret_cast<std::uint32_t*>(line);
        for (int x = 0; x < picture.width; ++x, src += 3) {
            const unsigned long pixel = places.Of(bgr ? src[2] : src[0], src[1], bgr ? src[0] : src[2]);
            if (nativeWords)
                words[x] = static_cast<std::uint32_t>(pixel);
            else
                XPutPixel(image, x, y, pixel);
        }
    }
    const Pixmap pixmap = CreatePixmap(picture.width, picture.height);
    XPutImage(d, pixmap, Gc(), image, 0, 0, 0, 0, width, height);
    XDestroyImage(image);  // frees the data too
    return pixmap;
}

void FreePixmap(unsigned long pixmap) {
    // A handle of 0, or one made when no connection is open, sends no request.
    if (pixmap != 0 && DisplayOpen()) XFreePixmap(Dpy(), pixmap);
}

void CopyPixmap(unsigned long pixmap, unsigned long target, int width, int height, int x, int y) {
    if (width <= 0 || height <= 0) return;
    XCopyArea(Dpy(), pixmap, target, Gc(), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), x, y);
}

}  // namespace platform
