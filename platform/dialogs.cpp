// Message boxes: a small top-level window with the prompt, an OK button and, for the critical style, a
// red disc with a white cross. The secret dialog: masked fields with OK and Cancel. Each runs its own
// nested message loop, so timers and other windows are served while it waits.
#include "platform/dialogs.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/drawing.h"
#include "platform/fonts.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/windows.h"
// Xlib last: its macros (None among them) would clash with the names above.
#include "platform/display.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// Breaks the text into lines: at line breaks it holds, and between words where a line would grow
// wider than maxWidth. A single word wider than that stays whole on its own line.
std::vector<std::string> WrapText(std::string_view text, int maxWidth = kMaxTextWidth) {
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
            if (!line.empty() && MeasureText(BoxFont(), candidate).width > maxWidth) {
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
    case WM_DESTROY:  // destroyed by another client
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
    box.hwnd = CreateWindowX(0, x, y, width, height, &BoxProc, kFaceColour);
    if (box.hwnd == 0) {
        std::erase(OpenBoxes(), &box);
        return vbOK;
    }
    SetWindowCaption(box.hwnd, title.empty() ? std::string_view(App.Title) : title);
    SetWindowBorder(box.hwnd, Border::FixedSingle, false);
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

// --- the secret dialog -------------------------------------------------------------------------------

namespace platform {

namespace {

std::size_t SecretPageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

}  // namespace

SecretText::SecretText() {
    const std::size_t page = SecretPageSize();
    static_assert(kCapacity + 1 <= 4096, "the text fits in the smallest page");
    void* bytes = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED) throw std::bad_alloc();
    madvise(bytes, page, MADV_DONTDUMP);
    mlock(bytes, page);  // refused beyond the user's limit of locked memory: then it may be swapped
    bytes_ = static_cast<char*>(bytes);  // a fresh mapping is all zeros: the empty text
}

SecretText::~SecretText() {
    Wipe();
    munlock(bytes_, SecretPageSize());
    munmap(bytes_, SecretPageSize());
}

bool SecretText::Append(char32_t ch) {
    char utf8[4];
    std::size_t n = 0;
    if (ch < 0x80) {
        utf8[n++] = static_cast<char>(ch);
    } else if (ch < 0x800) {
        utf8[n++] = static_cast<char>(0xC0 | (ch >> 6));
        utf8[n++] = static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        utf8[n++] = static_cast<char>(0xE0 | (ch >> 12));
        utf8[n++] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        utf8[n++] = static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        utf8[n++] = static_cast<char>(0xF0 | (ch >> 18));
        utf8[n++] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        utf8[n++] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        utf8[n++] = static_cast<char>(0x80 | (ch & 0x3F));
    }
    const bool fits = size_ + n <= kCapacity;
    if (fits) {
        std::copy(utf8, utf8 + n, bytes_ + size_);
        size_ += n;
        bytes_[size_] = '\0';
    }
    explicit_bzero(utf8, sizeof utf8);
    return fits;
}

void SecretText::RemoveLast() {
    while (size_ > 0) {
        const auto byte = static_cast<unsigned char>(bytes_[--size_]);
        bytes_[size_] = '\0';
        if ((byte & 0xC0) != 0x80) break;  // the first byte of the character
    }
}

void SecretText::Wipe() {
    explicit_bzero(bytes_, kCapacity + 1);
    size_ = 0;
}

std::size_t SecretText::Characters() const {
    std::size_t count = 0;
    for (std::size_t i = 0; i < size_; ++i)
        if ((static_cast<unsigned char>(bytes_[i]) & 0xC0) != 0x80) ++count;
    return count;
}

bool SecretText::SameAs(const SecretText& other) const {
    unsigned char difference = size_ == other.size_ ? 0 : 1;
    for (std::size_t i = 0; i <= kCapacity; ++i)
        difference |= static_cast<unsigned char>(bytes_[i] ^ other.bytes_[i]);
    return difference == 0;
}

namespace {

constexpr int kFieldGap = 8;        // between a label and its field
constexpr int kFieldWidth = 170;
constexpr int kFieldHeight = 21;
constexpr int kRowHeight = 30;
constexpr int kButtonGap = 6;
constexpr int kFieldInset = 4;      // the marks start this far inside the field
constexpr int kCaretInset = 3;      // the caret stands this far inside the field's top and bottom
constexpr int kVkBackspace = 8;
constexpr int kVkTab = 9;
constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kLastC1Control = 0x9F;
constexpr const char* kMark = "*";
constexpr unsigned long kFieldColour = 0xFFFFFF;
constexpr int kNoteLines = 2;       // the room a refusal's line may wrap into

struct SecretDialog {
    HWND hwnd = 0;
    std::string prompt;
    std::span<const SecretField> fields;
    const SecretCheck* check = nullptr;
    std::string note;                // why the last try was refused
    std::vector<std::string> noteLines;
    std::size_t focus = 0;
    int promptY = 0;
    int labelX = 0, fieldX = 0, firstRowY = 0;
    int noteY = 0, noteWidth = 0, lineHeight = 0;
    int okX = 0, cancelX = 0, buttonY = 0;
    enum class Outcome { Waiting, Ok, Cancel } outcome = Outcome::Waiting;
};

std::vector<SecretDialog*>& OpenDialogs() {
    static std::vector<SecretDialog*> dialogs;
    return dialogs;
}

int FieldY(const SecretDialog& d, std::size_t i) { return d.firstRowY + static_cast<int>(i) * kRowHeight; }

bool Inside(int x, int y, int left, int top, int width, int height) {
    return x >= left && x < left + width && y >= top && y < top + height;
}

// A push button; the default one has a black frame around it.
void PaintPushButton(GC gc, HWND hwnd, int x, int y, std::string_view caption, bool isDefault) {
    int w = kButtonWidth, h = kButtonHeight;
    if (isDefault) {
        Fill(gc, hwnd, x, y, w, h, kDarkShadow);
        ++x, ++y, w -= 2, h -= 2;
    }
    Fill(gc, hwnd, x, y, w, h, kHighlight);
    Fill(gc, hwnd, x + 1, y + 1, w - 1, h - 1, kShadow);
    Fill(gc, hwnd, x + 1, y + 1, w - 2, h - 2, kFaceColour);
    const TextExtent e = MeasureText(BoxFont(), caption);
    DrawText(hwnd, BoxFont(), x + (w - e.width) / 2, y + (h - e.height) / 2, kTextColour, caption);
}

// A sunken white field with one mark for each character typed, and the caret in the focused one.
void PaintField(GC gc, const SecretDialog& d, std::size_t i) {
    const int x = d.fieldX, y = FieldY(d, i);
    Fill(gc, d.hwnd, x, y, kFieldWidth, kFieldHeight, kShadow);
    Fill(gc, d.hwnd, x + 1, y + 1, kFieldWidth - 1, kFieldHeight - 1, kHighlight);
    Fill(gc, d.hwnd, x + 1, y + 1, kFieldWidth - 2, kFieldHeight - 2, kDarkShadow);
    Fill(gc, d.hwnd, x + 2, y + 2, kFieldWidth - 3, kFieldHeight - 3, kFieldColour);
    std::string marks;
    const std::size_t count = d.fields[i].text->Characters();
    for (std::size_t k = 0; k < count; ++k) marks += kMark;
    const TextExtent e = MeasureText(BoxFont(), marks.empty() ? "Ag" : marks);
    const int textY = y + (kFieldHeight - e.height) / 2;
    if (!marks.empty()) DrawText(d.hwnd, BoxFont(), x + kFieldInset, textY, kTextColour, marks);
    if (i == d.focus) {
        const int caretX = std::min(x + kFieldInset + (marks.empty() ? 0 : e.width), x + kFieldWidth - kFieldInset);
        Fill(gc, d.hwnd, caretX, y + kCaretInset, 1, kFieldHeight - 2 * kCaretInset, kTextColour);
    }
}

void PaintDialog(const SecretDialog& d) {
    Display* dpy = Dpy();
    XClearWindow(dpy, Xid(d.hwnd));
    GC gc = XCreateGC(dpy, Xid(d.hwnd), 0, nullptr);
    for (std::size_t i = 0; i < d.fields.size(); ++i) PaintField(gc, d, i);
    PaintPushButton(gc, d.hwnd, d.okX, d.buttonY, "OK", true);
    PaintPushButton(gc, d.hwnd, d.cancelX, d.buttonY, "Cancel", false);
    XFreeGC(dpy, gc);
    if (!d.prompt.empty()) DrawText(d.hwnd, BoxFont(), kMargin, d.promptY, kTextColour, d.prompt);
    for (std::size_t i = 0; i < d.fields.size(); ++i)
        DrawText(d.hwnd, BoxFont(), d.labelX, FieldY(d, i) + (kFieldHeight - d.lineHeight) / 2, kTextColour,
                 d.fields[i].label);
    const std::size_t noteLines = std::min<std::size_t>(d.noteLines.size(), kNoteLines);
    for (std::size_t i = 0; i < noteLines; ++i)
        DrawText(d.hwnd, BoxFont(), kMargin, d.noteY + static_cast<int>(i) * d.lineHeight, kTextColour,
                 d.noteLines[i]);
    XFlush(dpy);
}

void SetNote(SecretDialog& d, std::string note) {
    d.note = std::move(note);
    d.noteLines = d.note.empty() ? std::vector<std::string>() : WrapText(d.note, d.noteWidth);
}

// OK: the check, when there is one, decides whether the dialog closes or says why not.
void Accept(SecretDialog& d) {
    if (d.check && *d.check) {
        std::optional<SecretRefusal> refusal = (*d.check)();
        if (refusal) {
            SetNote(d, std::move(refusal->note));
            d.focus = std::min(refusal->focus, d.fields.size() - 1);
            InvalidateWindow(d.hwnd);
            return;
        }
    }
    d.outcome = SecretDialog::Outcome::Ok;
}

void MoveFocus(SecretDialog& d, bool backwards) {
    const std::size_t n = d.fields.size();
    d.focus = backwards ? (d.focus + n - 1) % n : (d.focus + 1) % n;
    InvalidateWindow(d.hwnd);
}

void OnKey(SecretDialog& d, WPARAM vk) {
    switch (vk) {
    case VK_RETURN: Accept(d); break;
    case VK_ESCAPE: d.outcome = SecretDialog::Outcome::Cancel; break;
    case kVkTab: MoveFocus(d, (CurrentShiftState() & 1) != 0); break;
    case VK_UP: MoveFocus(d, true); break;
    case VK_DOWN: MoveFocus(d, false); break;
    case kVkBackspace:
        d.fields[d.focus].text->RemoveLast();
        InvalidateWindow(d.hwnd);
        break;
    default: break;
    }
}

void OnCharacter(SecretDialog& d, WPARAM wParam) {
    const auto ch = static_cast<char32_t>(static_cast<std::uint32_t>(wParam));
    const bool control = ch < kFirstPrintable || (ch >= kDelete && ch <= kLastC1Control);
    if (control) return;  // Enter, Esc, Tab and Backspace come as keys
    if (d.fields[d.focus].text->Append(ch)) InvalidateWindow(d.hwnd);
}

void OnClick(SecretDialog& d, UINT msg, LPARAM lParam) {
    const int x = static_cast<std::int16_t>(LOWORD(lParam)), y = static_cast<std::int16_t>(HIWORD(lParam));
    if (msg == WM_LBUTTONDOWN) {
        for (std::size_t i = 0; i < d.fields.size(); ++i) {
            if (Inside(x, y, d.fieldX, FieldY(d, i), kFieldWidth, kFieldHeight)) {
                d.focus = i;
                InvalidateWindow(d.hwnd);
            }
        }
        return;
    }
    if (Inside(x, y, d.okX, d.buttonY, kButtonWidth, kButtonHeight)) Accept(d);
    if (Inside(x, y, d.cancelX, d.buttonY, kButtonWidth, kButtonHeight)) d.outcome = SecretDialog::Outcome::Cancel;
}

LRESULT SecretDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& dialogs = OpenDialogs();
    auto it = std::find_if(dialogs.begin(), dialogs.end(), [&](SecretDialog* d) { return d->hwnd == hwnd; });
    if (it == dialogs.end()) return 0;
    SecretDialog& d = **it;
    switch (msg) {
    case WM_PAINT: PaintDialog(d); break;
    case WM_KEYDOWN: OnKey(d, wParam); break;
    case WM_CHAR: OnCharacter(d, wParam); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: OnClick(d, msg, lParam); break;
    case WM_CLOSE:
    case WM_DESTROY: d.outcome = SecretDialog::Outcome::Cancel; break;
    default: break;
    }
    return 0;
}

// The owner's top-level window: ours from our records, another client's as it is named. Its place on
// the screen, when it is showing.
struct OwnerPlace {
    Window window = 0;
    std::optional<RECT> rect;
};
OwnerPlace PlaceOfOwner(HWND owner) {
    OwnerPlace place;
    if (owner == 0) return place;
    const HWND ownTop = OwnTopLevel(owner);
    if (ownTop == 0 && !IsWindow(owner)) return place;
    place.window = Xid(ownTop != 0 ? ownTop : owner);
    ErrorTrap trap;
    XWindowAttributes attrs;
    int x = 0, y = 0;
    Window child;
    if (XGetWindowAttributes(Dpy(), place.window, &attrs) && attrs.map_state == IsViewable &&
        XTranslateCoordinates(Dpy(), place.window, Root(), 0, 0, &x, &y, &child))
        place.rect = RECT{x, y, x + attrs.width, y + attrs.height};
    if (trap.Failed()) place.rect.reset();
    return place;
}

}  // namespace

bool AskSecrets(std::string_view title, std::string_view prompt, std::span<const SecretField> fields, HWND owner,
                const SecretCheck& check, std::string_view note) {
    if (fields.empty() || !DisplayOpen()) return false;
    SecretDialog d;
    d.prompt = std::string(prompt);
    d.fields = fields;
    d.check = &check;
    d.lineHeight = MeasureText(BoxFont(), "Ag").height;

    int labelWidth = 0;
    for (const SecretField& f : fields) labelWidth = std::max(labelWidth, MeasureText(BoxFont(), f.label).width);
    const TextExtent promptExtent = MeasureText(BoxFont(), d.prompt);
    const int promptHeight = d.prompt.empty() ? 0 : promptExtent.height + kMargin;
    const int rowsWidth = labelWidth + kFieldGap + kFieldWidth;
    const int width = 2 * kMargin + std::max({rowsWidth, promptExtent.width, 2 * kButtonWidth + kButtonGap});
    d.promptY = kMargin;
    d.labelX = kMargin;
    d.fieldX = kMargin + labelWidth + kFieldGap;
    d.firstRowY = kMargin + promptHeight;
    // Room for a line about a refused try, where the dialog can give one.
    const bool mayNote = check || !note.empty();
    d.noteY = FieldY(d, fields.size() - 1) + kFieldHeight + kMargin;
    d.noteWidth = width - 2 * kMargin;
    d.buttonY = d.noteY + (mayNote ? kNoteLines * d.lineHeight + kMargin : 0);
    SetNote(d, std::string(note));
    d.cancelX = width - kMargin - kButtonWidth;
    d.okX = d.cancelX - kButtonGap - kButtonWidth;
    const int height = d.buttonY + kButtonHeight + kMargin;

    const OwnerPlace place = PlaceOfOwner(owner);
    const RECT area = place.rect.value_or(RECT{0, 0, Screen.PixelWidth(), Screen.PixelHeight()});
    const int x = std::max(0, (area.left + area.right - width) / 2);
    const int y = std::max(0, (area.top + area.bottom - height) / 2);

    OpenDialogs().push_back(&d);
    d.hwnd = CreateWindowX(0, x, y, width, height, &SecretDialogProc, kFaceColour);
    if (d.hwnd == 0) {
        std::erase(OpenDialogs(), &d);
        return false;
    }
    SetWindowCaption(d.hwnd, title);
    SetWindowBorder(d.hwnd, Border::FixedSingle, false);
    if (const auto& icon = App.Icon; icon && !icon->Empty())
        SetWindowIcon(d.hwnd, icon->width, icon->height, icon->rgb.data());
    if (place.window != 0) {
        ErrorTrap trap;  // the owner may be gone by now
        XSetTransientForHint(Dpy(), Xid(d.hwnd), place.window);
    }
    ShowWindow(d.hwnd, true);
    ActivateOnMap(d.hwnd);

    RunMessageLoop([&d] { return d.outcome == SecretDialog::Outcome::Waiting; });

    std::erase(OpenDialogs(), &d);
    DestroyWindow(d.hwnd);
    XFlush(Dpy());
    return d.outcome == SecretDialog::Outcome::Ok;
}

long CurrentSecretDialogWindow() {
    const auto& dialogs = OpenDialogs();
    return dialogs.empty() ? 0 : static_cast<long>(static_cast<std::uint32_t>(dialogs.back()->hwnd));
}

std::string CurrentSecretDialogNote() {
    const auto& dialogs = OpenDialogs();
    return dialogs.empty() ? std::string() : dialogs.back()->note;
}

}  // namespace platform
