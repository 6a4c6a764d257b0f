// Message boxes: a small top-level window with the prompt, an OK button and, for the critical style, a
// red disc with a white cross. It runs its own nested message loop, so timers and other windows are
// served while it waits.
#include "platform/dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/windows.h"
// Xlib last: its macros (None among them) would clash with the names above.
#include "platform/display.h"
#include <X11/Xlib.h>

namespace platform {
namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kIconStroke = 4;
constexpr int kMaxTextWidth = 420;
constexpr int kMinTextWidth = 60;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

constexpr unsigned long kFaceColour = 0xD4D0C8;
constexpr unsigned long kTextColour = 0x000000;
constexpr unsigned long kIconRed = 0xE02020;
constexpr unsigned long kIconWhite = 0xFFFFFF;
constexpr unsigned long kHighlight = 0xFFFFFF;
constexpr unsigned long kShadow = 0x808080;
constexpr unsigned long kDarkShadow = 0x000000;

const FontSpec& BoxFont() {
    static const FontSpec font{"MS Sans Serif", 8.25f, false, false};
    return font;
}

struct Box {
    HWND hwnd = 0;
    bool critical = false;
    std::string prompt;
    std::vector<std::string> lines;
    int lineHeight = 0;
    int textX = 0, textY = 0;
    int iconX = 0, iconY = 0;
    int buttonX = 0, buttonY = 0;
    bool closed = false;
};

std::vector<Box*>& OpenBoxes() {
    static std::vector<Box*> boxes;
    return boxes;
}

Window Xid(HWND hwnd) { return static_cast<Window>(static_cast<std::uint32_t>(hwnd)); }

// Breaks the prompt into lines: at line breaks it holds, and between words where a line would grow
// wider than the box allows. A single word wider than that stays whole on its own line.
std::vector<std::string> WrapText(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        std::string line;
        size_t pos = 0;
        while (pos <= paragraph.size()) {
            size_t space = paragraph.find(' ', pos);
            if (space == std::string_view::npos) space = paragraph.size();
            const std::string word(paragraph.substr(pos, space - pos));
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && MeasureText(BoxFont(), candidate).width > kMaxTextWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            pos = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void Fill(GC gc, HWND hwnd, int x, int y, int w, int h, unsigned long rgb) {
    XSetForeground(Dpy(), gc, ScreenPixel(rgb));
    XFillRectangle(Dpy(), Xid(hwnd), gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

void PaintCriticalIcon(GC gc, const Box& box) {
    Display* d = Dpy();
    XSetForeground(d, gc, ScreenPixel(kIconRed));
    XFillArc(d, Xid(box.hwnd), gc, box.iconX, box.iconY, kIconSize, kIconSize, 0, 360 * 64);
    XSetForeground(d, gc, ScreenPixel(kIconWhite));
    XSetLineAttributes(d, gc, kIconStroke, LineSolid, CapRound, JoinRound);
    const int lo = kIconSize * 3 / 10, hi = kIconSize - lo;
    XDrawLine(d, Xid(box.hwnd), gc, box.iconX + lo, box.iconY + lo, box.iconX + hi, box.iconY + hi);
    XDrawLine(d, Xid(box.hwnd), gc, box.iconX + hi, box.iconY + lo, box.iconX + lo, box.iconY + hi);
    XSetLineAttributes(d, gc, 1, LineSolid, CapButt, JoinMiter);
}

// The default push button: a black frame around a raised face with the caption in the middle.
void PaintButton(GC gc, const Box& box) {
    const int x = box.buttonX, y = box.buttonY, w = kButtonWidth, h = kButtonHeight;
    Fill(gc, box.hwnd, x, y, w, h, kDarkShadow);
    Fill(gc, box.hwnd, x + 1, y + 1, w - 2, h - 2, kHighlight);
    Fill(gc, box.hwnd, x + 2, y + 2, w - 3, h - 3, kShadow);
    Fill(gc, box.hwnd, x + 2, y + 2, w - 4, h - 4, kFaceColour);
    const TextExtent e = MeasureText(BoxFont(), "OK");
    DrawText(box.hwnd, BoxFont(), x + (w - e.width) / 2, y + (h - e.height) / 2, kTextColour, "OK");
}

void Paint(const Box& box) {
    Display* d = Dpy();
    XClearWindow(d, Xid(box.hwnd));
    GC gc = XCreateGC(d, Xid(box.hwnd), 0, nullptr);
    if (box.critical) PaintCriticalIcon(gc, box);
    PaintButton(gc, box);
    XFreeGC(d, gc);
    for (size_t i = 0; i < box.lines.size(); ++i) {
        DrawText(box.hwnd, BoxFont(), box.textX, box.textY + static_cast<int>(i) * box.lineHeight, kTextColour,
                 box.lines[i]);
    }
    XFlush(d);
}

bool InButton(const Box& box, LPARAM lParam) {
    const int x = static_cast<std::int16_t>(LOWORD(lParam)), y = static_cast<std::int16_t>(HIWORD(lParam));
    return x >= box.buttonX && x < box.buttonX + kButtonWidth && y >= box.buttonY && y < box.buttonY + kButtonHeight;
}

LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& boxes = OpenBoxes();
    auto it = std::find_if(boxes.begin(), boxes.end(), [&](Box* b) { return b->hwnd == hwnd; });
    if (it == boxes.end()) return 0;
    Box& box = **it;
    switch (msg) {
    case WM_PAINT:
        Paint(box);
        break;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_SPACE) box.closed = true;
        break;
    case WM_LBUTTONUP:
        if (InButton(box, lParam)) box.closed = true;
        break;
    case WM_CLOSE:
        box.closed = true;
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

int MsgBox(std::string_view prompt, int buttons, std::string_view title) {
    Box box;
    box.critical = (buttons & vbCritical) == vbCritical;
    box.prompt = std::string(prompt);
    box.lines = WrapText(prompt);
    const TextExtent lineExtent = MeasureText(BoxFont(), "Ag");
    box.lineHeight = std::max(1, lineExtent.height);
    int textWidth = kMinTextWidth;
    for (const auto& line : box.lines) textWidth = std::max(textWidth, MeasureText(BoxFont(), line).width);
    const int textHeight = box.lineHeight * static_cast<int>(box.lines.size());

    const int iconSpace = box.critical ? kIconSize + kMargin : 0;
    const int contentHeight = std::max(textHeight, box.critical ? kIconSize : 0);
    const int width = std::max(2 * kMargin + iconSpace + textWidth, 2 * kMargin + kButtonWidth);
    const int height = kMargin + contentHeight + kMargin + kButtonHeight + kMargin;
    box.iconX = kMargin;
    box.iconY = kMargin;
    box.textX = kMargin + iconSpace;
    box.textY = kMargin + (contentHeight - textHeight) / 2;
    box.buttonX = (width - kButtonWidth) / 2;
    box.buttonY = kMargin + contentHeight + kMargin;

    const int x = (Screen.PixelWidth() - width) / 2;
    const int y = (Screen.PixelHeight() - height) / 2;
    OpenBoxes().push_back(&box);
    box.hwnd = CreateWindowX(0, x, y, width, height, &BoxProc);
    if (box.hwnd == 0) {
        std::erase(OpenBoxes(), &box);
        return vbOK;
    }
    SetWindowCaption(box.hwnd, title.empty() ? std::string_view(App.Title) : title);
    SetWindowBorder(box.hwnd, Border::FixedSingle, false);
    SetBackgroundColor(box.hwnd, kFaceColour);
    ShowWindow(box.hwnd, true);
    ActivateOnMap(box.hwnd);

    RunMessageLoop([&box] { return !box.closed; });

    std::erase(OpenBoxes(), &box);
    DestroyWindow(box.hwnd);
    return vbOK;
}

long CurrentMessageBoxWindow() {
    const auto& boxes = OpenBoxes();
    return boxes.empty() ? 0 : static_cast<long>(static_cast<std::uint32_t>(boxes.back()->hwnd));
}

std::string CurrentMessageBoxPrompt() {
    const auto& boxes = OpenBoxes();
    return boxes.empty() ? std::string() : boxes.back()->prompt;
}

}  // namespace platform
