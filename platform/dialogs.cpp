// Message boxes: a small top-level window with the prompt, an OK button and, for the critical style, a
// red disc with a white cross. The secret dialog: masked fields with OK and Cancel. Both are modal
// windows of one kind (RunModal): each runs its own nested message loop, so timers and other windows
// are served while it waits.
#include "platform/dialogs.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/fonts.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/windows.h"

namespace platform {
namespace {

constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMaxTextWidth = 420;

constexpr unsigned long kFaceColour = 0xD4D0C8;
constexpr unsigned long kTextColour = 0x000000;
constexpr unsigned long kHighlight = 0xFFFFFF;
constexpr unsigned long kShadow = 0x808080;
constexpr unsigned long kDarkShadow = 0x000000;

const FontSpec& BoxFont() {
    static const FontSpec font{"MS Sans Serif", 8.25f, false, false};
    return font;
}

Window Xid(HWND hwnd) { return static_cast<Window>(static_cast<std::uint32_t>(hwnd)); }

bool Inside(int x, int y, int left, int top, int width, int height) {
    return x >= left && x < left + width && y >= top && y < top + height;
}

// A modal window that is showing: a message box or a secret dialog.
struct Modal {
    HWND hwnd = 0;
    virtual ~Modal() = default;
};

// The modal windows that show now, oldest first.
std::vector<Modal*>& OpenModals() {
    static std::vector<Modal*> open;
    return open;
}

// The dialog of the given kind behind a window, nullptr when none.
template <class Dialog>
Dialog* FindOpen(HWND hwnd) {
    for (Modal* m : OpenModals())
        if (m->hwnd == hwnd) return dynamic_cast<Dialog*>(m);
    return nullptr;
}

// The newest dialog of the given kind that shows, nullptr when none.
template <class Dialog>
const Dialog* Newest() {
    const auto& open = OpenModals();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (auto* d = dynamic_cast<const Dialog*>(*it)) return d;
    return nullptr;
}

struct ModalLook {
    std::string_view caption;
    bool appIcon = false;  // carries App.Icon, as the system's own dialogs do
    Window owner = 0;      // the window it stays above (WM_TRANSIENT_FOR), 0: none
};

// The one life of a modal window: made at (x, y), decorated, shown with the focus, served by a nested
// message loop while `waiting` holds, then destroyed. Meanwhile the dialog is on the open list, where
// its window procedure finds it. False when no window could be made.
bool RunModal(Modal& modal, int x, int y, int width, int height, WNDPROC proc, const ModalLook& look,
              const std::function<bool()>& waiting) {
    OpenModals().push_back(&modal);
    modal.hwnd = CreateWindowX(0, x, y, width, height, proc, kFaceColour);
    if (modal.hwnd == 0) {
        std::erase(OpenModals(), &modal);
        return false;
    }
    SetWindowCaption(modal.hwnd, look.caption);
    SetWindowBorder(modal.hwnd, Border::FixedSingle, false);
    if (const auto& icon = App.Icon; look.appIcon && icon && !icon->Empty())
        SetWindowIcon(modal.hwnd, icon->width, icon->height, icon->rgb.data());
    if (look.owner != 0) {
        ErrorTrap trap;  // the owner may be gone by now
        XSetTransientForHint(Dpy(), Xid(modal.hwnd), look.owner);
    }
    ShowWindow(modal.hwnd, true);
    ActivateOnMap(modal.hwnd);

    RunMessageLoop(waiting);

    std::erase(OpenModals(), &modal);
    DestroyWindow(modal.hwnd);
    XFlush(Dpy());
    return true;
}

// A push button with its caption in the middle; the default one has a black frame around it.
void PaintButton(HWND hwnd, int x, int y, std::string_view caption, bool isDefault) {
    const Window target = Xid(hwnd);
    int w = kButtonWidth, h = kButtonHeight;
    if (isDefault) {
        FillRect(target, x, y, w, h, kDarkShadow);
        ++x, ++y, w -= 2, h -= 2;
    }
    FillRect(target, x, y, w, h, kHighlight);
    FillRect(target, x + 1, y + 1, w - 1, h - 1, kShadow);
    FillRect(target, x + 1, y + 1, w - 2, h - 2, kFaceColour);
    const TextExtent e = MeasureText(BoxFont(), caption);
    DrawText(hwnd, BoxFont(), x + (w - e.width) / 2, y + (h - e.height) / 2, kTextColour, caption);
}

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

// --- the message box -----------------------------------------------------------------------------------

constexpr int kIconSize = 32;
constexpr int kIconStroke = 4;
constexpr int kMinTextWidth = 60;
constexpr unsigned long kIconRed = 0xE02020;
constexpr unsigned long kIconWhite = 0xFFFFFF;

struct Box : Modal {
    bool critical = false;
    std::string prompt;
    std::vector<std::string> lines;
    int lineHeight = 0;
    int textX = 0, textY = 0;
    int iconX = 0, iconY = 0;
    int buttonX = 0, buttonY = 0;
    bool closed = false;
};

void PaintCriticalIcon(const Box& box) {
    const Window target = Xid(box.hwnd);
    FillDisc(target, box.iconX, box.iconY, kIconSize, kIconRed);
    const int lo = kIconSize * 3 / 10, hi = kIconSize - lo;
    DrawLine(target, box.iconX + lo, box.iconY + lo, box.iconX + hi, box.iconY + hi, kIconStroke, kIconWhite);
    DrawLine(target, box.iconX + hi, box.iconY + lo, box.iconX + lo, box.iconY + hi, kIconStroke, kIconWhite);
}

void Paint(const Box& box) {
    Display* d = Dpy();
    XClearWindow(d, Xid(box.hwnd));
    if (box.critical) PaintCriticalIcon(box);
    PaintButton(box.hwnd, box.buttonX, box.buttonY, "OK", true);
    for (size_t i = 0; i < box.lines.size(); ++i) {
        DrawText(box.hwnd, BoxFont(), box.textX, box.textY + static_cast<int>(i) * box.lineHeight, kTextColour,
                 box.lines[i]);
    }
    XFlush(d);
}

LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Box* box = FindOpen<Box>(hwnd);
    if (!box) return 0;
    switch (msg) {
    case WM_PAINT:
        Paint(*box);
        break;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_SPACE) box->closed = true;
        break;
    case WM_LBUTTONUP: {
        const int x = static_cast<std::int16_t>(LOWORD(lParam)), y = static_cast<std::int16_t>(HIWORD(lParam));
        if (Inside(x, y, box->buttonX, box->buttonY, kButtonWidth, kButtonHeight)) box->closed = true;
        break;
    }
    case WM_CLOSE:
    case WM_DESTROY:  // destroyed by another client
        box->closed = true;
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
    ModalLook look;
    look.caption = title.empty() ? std::string_view(App.Title) : title;
    RunModal(box, x, y, width, height, &BoxProc, look, [&box] { return !box.closed; });
    return vbOK;
}

long CurrentMessageBoxWindow() {
    const Box* box = Newest<Box>();
    return box ? static_cast<long>(static_cast<std::uint32_t>(box->hwnd)) : 0;
}

std::string CurrentMessageBoxPrompt() {
    const Box* box = Newest<Box>();
    return box ? box->prompt : std::string();
}

// --- the secret dialog -------------------------------------------------------------------------------

namespace {

constexpr int kFieldGap = 8;        // between a label and its field
constexpr int kFieldWidth = 170;
constexpr int kFieldHeight = 21;
constexpr int kRowHeight = 30;
constexpr int kButtonGap = 6;
constexpr int kFieldInset = 4;      // the marks start this far inside the field
constexpr int kCaretInset = 3;      // the caret stands this far inside the field's top and bottom
constexpr int kVkBackspace = 8;
constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kLastC1Control = 0x9F;
constexpr const char* kMark = "*";
constexpr unsigned long kFieldColour = 0xFFFFFF;
constexpr int kNoteLines = 2;       // the room a refusal's line may wrap into

struct SecretDialog : Modal {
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

int FieldY(const SecretDialog& d, std::size_t i) { return d.firstRowY + static_cast<int>(i) * kRowHeight; }

// A sunken white field with one mark for each character typed, and the caret in the focused one.
void PaintField(const SecretDialog& d, std::size_t i) {
    const Window target = Xid(d.hwnd);
    const int x = d.fieldX, y = FieldY(d, i);
    FillRect(target, x, y, kFieldWidth, kFieldHeight, kShadow);
    FillRect(target, x + 1, y + 1, kFieldWidth - 1, kFieldHeight - 1, kHighlight);
    FillRect(target, x + 1, y + 1, kFieldWidth - 2, kFieldHeight - 2, kDarkShadow);
    FillRect(target, x + 2, y + 2, kFieldWidth - 3, kFieldHeight - 3, kFieldColour);
    std::string marks;
    const std::size_t count = d.fields[i].text->Characters();
    for (std::size_t k = 0; k < count; ++k) marks += kMark;
    const TextExtent e = MeasureText(BoxFont(), marks.empty() ? "Ag" : marks);
    const int textY = y + (kFieldHeight - e.height) / 2;
    if (!marks.empty()) DrawText(d.hwnd, BoxFont(), x + kFieldInset, textY, kTextColour, marks);
    if (i == d.focus) {
        const int caretX = std::min(x + kFieldInset + (marks.empty() ? 0 : e.width), x + kFieldWidth - kFieldInset);
        FillRect(target, caretX, y + kCaretInset, 1, kFieldHeight - 2 * kCaretInset, kTextColour);
    }
}

void PaintDialog(const SecretDialog& d) {
    Display* dpy = Dpy();
    XClearWindow(dpy, Xid(d.hwnd));
    for (std::size_t i = 0; i < d.fields.size(); ++i) PaintField(d, i);
    PaintButton(d.hwnd, d.okX, d.buttonY, "OK", true);
    PaintButton(d.hwnd, d.cancelX, d.buttonY, "Cancel", false);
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
    case VK_TAB: MoveFocus(d, (CurrentShiftState() & vbShiftMask) != 0); break;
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
    SecretDialog* dialog = FindOpen<SecretDialog>(hwnd);
    if (!dialog) return 0;
    SecretDialog& d = *dialog;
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

    ModalLook look;
    look.caption = title;
    look.appIcon = true;
    look.owner = place.window;
    if (!RunModal(d, x, y, width, height, &SecretDialogProc, look,
                  [&d] { return d.outcome == SecretDialog::Outcome::Waiting; }))
        return false;
    return d.outcome == SecretDialog::Outcome::Ok;
}

long CurrentSecretDialogWindow() {
    const SecretDialog* d = Newest<SecretDialog>();
    return d ? static_cast<long>(static_cast<std::uint32_t>(d->hwnd)) : 0;
}

std::string CurrentSecretDialogNote() {
    const SecretDialog* d = Newest<SecretDialog>();
    return d ? d->note : std::string();
}

}  // namespace platform
