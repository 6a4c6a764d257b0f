// The forms runtime: forms, picture boxes, labels and timers over the X11 core. Every window of the
// runtime starts with RuntimeWindowProc, which finds the form or picture box behind the window and lets
// its DefaultProc raise the events.
#include "platform/forms.h"

#include <algorithm>
#include <map>

#include "platform/convert.h"
#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/errors.h"
#include "platform/gl.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "platform/windows.h"

namespace platform {
namespace {

constexpr int kSunkenBorder = 2;           // pixels of the 3-D border of a picture box
// Caps pendingSizes_: ApplyGeometry drops the oldest request once 32 are waiting, so sizes whose
// reports never arrive cannot make the list grow without end.
constexpr std::size_t kMaxPendingSizes = 32;

// One registry for the whole process. loadedForms is what LoadedForms returns. The two maps let
// RuntimeWindowProc route a window's messages to the form or picture box that made it. Entries are
// added after a window is created and erased before it is destroyed.
struct FormsState {
    std::vector<Form*> loadedForms;
    std::map<HWND, Form*> forms;
    std::map<HWND, PictureBox*> boxes;
};

FormsState& State() {
    static FormsState state;
    return state;
}

// Forms are looked up first, then picture boxes. A window in neither map gets 0, so messages
// arriving after DestroyWindows erased it reach no object.
LRESULT RuntimeWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = State();
    if (auto it = s.forms.find(hwnd); it != s.forms.end()) return it->second->DefaultProc(msg, wParam, lParam);
    if (auto it = s.boxes.find(hwnd); it != s.boxes.end()) return it->second->DefaultProc(msg, wParam, lParam);
    return 0;
}

int ToPixels(float value) { return static_cast<int>(RoundHalfEven(static_cast<double>(value))); }

// An HWND here holds an X window id in its low 32 bits; the cast keeps those bits and drops any
// above.
Window Xid(HWND hwnd) { return static_cast<Window>(static_cast<std::uint32_t>(hwnd)); }

// These split an LPARAM into two signed 16-bit halves, as mouse positions are packed: for
// 0x0005FFFE, LowWord gives -2 and HighWord gives 5, so a pointer left of the window yields a
// negative X.
std::int16_t LowWord(LPARAM v) { return static_cast<std::int16_t>(v & 0xFFFF); }
std::int16_t HighWord(LPARAM v) { return static_cast<std::int16_t>((static_cast<std::uint32_t>(v) >> 16) & 0xFFFF); }

}  // namespace

// --- Container -----------------------------------------------------------------------------------

float Container::UnitsToPixelsX(float units) const {
    // In Twips mode, units are divided by Screen's twips per pixel; in Pixels mode they are
    // already pixels. Example: at 15 twips per pixel, 1440 twips give 96 pixels.
    return Scale() == ScaleMode::Twips ? units / Screen.TwipsPerPixelX() : units;
}
float Container::UnitsToPixelsY(float units) const {
    return Scale() == ScaleMode::Twips ? units / Screen.TwipsPerPixelY() : units;
}
float Container::PixelsToUnitsX(float pixels) const {
    return Scale() == ScaleMode::Twips ? pixels * Screen.TwipsPerPixelX() : pixels;
}
float Container::PixelsToUnitsY(float pixels) const {
    return Scale() == ScaleMode::Twips ? pixels * Screen.TwipsPerPixelY() : pixels;
}

// --- Control -------------------------------------------------------------------------------------

Control::Control(Form& form, Container& container) : form_(form), container_(container) { form.Register(this); }

Control::~Control() { form_.Unregister(this); }

void Control::SetLeft(float v) {
    left_ = v;
    GeometryChanged();
}
void Control::SetTop(float v) {
    top_ = v;
    GeometryChanged();
}
void Control::SetWidth(float v) {
    SettleSize();  // a size given now outlasts one worked out later
    width_ = v;
    GeometryChanged();
}
void Control::SetHeight(float v) {
    SettleSize();
    height_ = v;
    GeometryChanged();
}
// Settles a pending AutoSize first, so these explicit sizes are not overwritten by a later
// Refresh. All four values are then applied with a single GeometryChanged.
void Control::Move(float left, float top, float width, float height) {
    SettleSize();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    GeometryChanged();
}

void Control::SetVisible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    VisibilityChanged();
}

// Position is offset by the container's inset, and negative sizes clamp to 0. Example: left_ = 150
// twips in a Fixed3D twips box at 15 twips per pixel gives x = 2 + 10 = 12.
PixelRect Control::PixelGeometry() const {
    SettleSize();
    const int inset = container_.ClientInset();
    PixelRect r;
    r.x = inset + ToPixels(container_.UnitsToPixelsX(left_));
    r.y = inset + ToPixels(container_.UnitsToPixelsY(top_));
    r.width = std::max(0, ToPixels(container_.UnitsToPixelsX(width_)));
    r.height = std::max(0, ToPixels(container_.UnitsToPixelsY(height_)));
    return r;
}

// --- Label ---------------------------------------------------------------------------------------

Label::Label(Form& form, Container& container) : Control(form, container) {}

// Clears the pending flag first, so a later SettleSize finds nothing to do. Without an open
// display the old size stays. The measured pixel extent is stored in the container's scale, so
// Width and Height read it like any size that was set.
void Label::Refresh() {
    sizePending_ = false;
    if (AutoSize && DisplayOpen()) {
        const TextExtent e = MeasureText(Font, Caption);
        width_ = container_.PixelsToUnitsX(static_cast<float>(e.width));
        height_ = container_.PixelsToUnitsY(static_cast<float>(e.height));
    }
    GeometryChanged();
}

// A label has no window. Loading only marks its AutoSize as due, to be worked out by SettleSize at
// the first draw or size query, and asks the container to repaint.
void Label::CreateWindow() {
    sizePending_ = AutoSize;
    GeometryChanged();
}

void Label::SettleSize() const {
    // Labels are never const objects; only the size's timing is hidden behind the const accessors.
    if (sizePending_) const_cast<Label*>(this)->Refresh();
}

// Skipped while hidden or before the container has a window. The background is filled only for an
// opaque label; the text is then drawn from the label's top left pixel.
void Label::Draw() {
    const HWND surface = container_.hWnd();
    if (!visible_ || surface == 0) return;
    SettleSize();
    const PixelRect r = PixelGeometry();
    if (!Transparent) FillRect(Xid(surface), r.x, r.y, r.width, r.height, BackColor);
    DrawText(surface, Font, r.x, r.y, ForeColor, Caption);
}

// A label's change shows only through a repaint of its whole container window.
void Label::GeometryChanged() {
    if (container_.hWnd() != 0) InvalidateWindow(container_.hWnd());
}

void Label::VisibilityChanged() { GeometryChanged(); }

// --- PictureBox ----------------------------------------------------------------------------------

PictureBox::PictureBox(Form& form, Container& container) : Control(form, container) {}

PictureBox::~PictureBox() { PictureBox::DestroyWindow(); }

// Drops every cached form of the old picture: the pending decode, the decoded picture, the server
// pixmap and the face size. The span is a view, so the bytes must outlive the box. With a window
// present, the face is rebuilt and a repaint requested at once.
void PictureBox::SetPictureData(std::span<const std::uint8_t> encoded) {
    decoding_.reset();
    encoded_ = encoded;
    picture_.reset();
    FreePixmap(pixmap_);
    pixmap_ = 0;
    faceWidth_ = faceHeight_ = 0;
    if (hwnd_ == 0) return;
    UpdateFace();
    InvalidateWindow(hwnd_);
}

// Decodes lazily and caches the result. A decode started by DecodeAhead is taken; otherwise the
// bytes are decoded on the calling thread, and empty bytes give an empty Picture. If decoding
// throws, picture_ stays empty and the next call tries again.
const Picture& PictureBox::Picture() {
    if (!picture_) {
        if (decoding_) {
            const std::unique_ptr<PictureDecode> decoding = std::move(decoding_);
            picture_ = decoding->Take();
        } else {
            picture_ = encoded_.empty() ? platform::Picture{} : LoadPicture(encoded_);
        }
    }
    return *picture_;
}

// Does nothing when a picture is already decoded, a decode is already running, or there are no
// bytes. The lambda copies the span, not the bytes, so they must stay alive until the decode ends.
void PictureBox::DecodeAhead() {
    if (picture_ || decoding_ || encoded_.empty()) return;
    // Laid out as a bitmap file's rows: a picture decoded ahead is most likely headed for one, and its
    // memory then goes to the file as it is.
    decoding_ = std::make_unique<PictureDecode>(
        [encoded = encoded_] { return LoadPicture(encoded, PixelLayout::BitmapRows); });
}

// Decodes if needed (which may throw), then moves the picture out and clears the cache. An
// uploaded pixmap_ is kept.
Picture PictureBox::TakePicture() {
    Picture();
    platform::Picture taken = std::move(*picture_);
    picture_.reset();
    return taken;
}

// True as soon as bytes are set, even before they are decoded or when they cannot be decoded.
bool PictureBox::HasPicture() const { return !encoded_.empty(); }

HDC PictureBox::hDC() { return hwnd_ != 0 ? GetDC(hwnd_) : 0; }

int PictureBox::ClientInset() const { return BorderStyle == PictureBorder::Fixed3D ? kSunkenBorder : 0; }

// The outer pixel width less the border on both sides, clamped to 0, in the box's scale. Example:
// a 100-pixel Fixed3D box has 96 inner pixels, or 1440 twips at 15 twips per pixel.
float PictureBox::ScaleWidth() const {
    const int inner = std::max(0, PixelGeometry().width - 2 * ClientInset());
    return PixelsToUnitsX(static_cast<float>(inner));
}

float PictureBox::ScaleHeight() const {
    const int inner = std::max(0, PixelGeometry().height - 2 * ClientInset());
    return PixelsToUnitsY(static_cast<float>(inner));
}

void PictureBox::SetFocus() {
    if (hwnd_ != 0) platform::SetFocus(hwnd_);
}

void PictureBox::Refresh() {
    if (hwnd_ != 0) SendMessageA(hwnd_, WM_PAINT, 0, 0);
}

// Needs the container's window, so a box nested in another is created after it; Form::Load walks
// controls in construction order. The window is at least 1 by 1 pixel, is registered so
// RuntimeWindowProc reaches DefaultProc, and is then mapped or not by UpdateMapping.
void PictureBox::CreateWindow() {
    if (hwnd_ != 0 || container_.hWnd() == 0) return;
    const PixelRect r = PixelGeometry();
    hwnd_ = CreateWindowX(container_.hWnd(), r.x, r.y, std::max(1, r.width), std::max(1, r.height),
                          &RuntimeWindowProc, static_cast<long>(BackColor));
    if (hwnd_ == 0) return;
    State().boxes[hwnd_] = this;
    UpdateMapping();
}

// Frees the server pixmap and resets the face size so a new window builds a new face. The map
// entry is erased before the window goes, so no later message is routed to this box.
void PictureBox::DestroyWindow() {
    if (hwnd_ == 0) return;
    FreePixmap(pixmap_);
    pixmap_ = 0;
    faceWidth_ = faceHeight_ = 0;
    State().boxes.erase(hwnd_);
    platform::DestroyWindow(hwnd_);
    hwnd_ = 0;
}

// A box of no width or height shows nothing, though its X window keeps one pixel.
void PictureBox::UpdateMapping() {
    if (hwnd_ == 0) return;
    const PixelRect r = PixelGeometry();
    const bool shown = visible_ && r.width > 0 && r.height > 0;
    if (shown) UpdateFace();
    ShowWindow(hwnd_, shown);
}

// A box with a picture shows its face (background colour, picture, border) as the window's background,
// so the server draws it the moment the box is mapped or uncovered: a paint waits while input keeps
// coming, and the box would stand blank meanwhile. Labels and the Paint event still come with WM_PAINT.
void PictureBox::UpdateFace() {
    // A face is built only for a visible box with a picture and a non-zero size, and rebuilt only
    // when that size differs from the last face's. It is painted exactly as PaintContents would
    // paint the window.
    const PixelRect r = PixelGeometry();
    if (!HasPicture() || !visible_ || r.width <= 0 || r.height <= 0) return;
    if (r.width == faceWidth_ && r.height == faceHeight_) return;
    const unsigned long face = CreatePixmap(r.width, r.height);
    FillRect(face, 0, 0, r.width, r.height, BackColor);
    const int inset = ClientInset();
    DrawPicture(face, inset, r.width - 2 * inset, r.height - 2 * inset);
    if (BorderStyle == PictureBorder::Fixed3D) DrawSunkenBorder(face, r.width, r.height);
    XSetWindowBackgroundPixmap(Dpy(), Xid(hwnd_), face);
    FreePixmap(face);  // the window keeps its own reference
    faceWidth_ = r.width;
    faceHeight_ = r.height;
}

void PictureBox::GeometryChanged() {
    // Before the form loads, a box has no window; its geometry is used when CreateWindow runs.
    if (hwnd_ == 0) return;
    const PixelRect r = PixelGeometry();
    UpdateFace();  // before the resize, which the server paints with the background it has then
    MoveWindow(hwnd_, r.x, r.y, std::max(1, r.width), std::max(1, r.height));
    UpdateMapping();
    InvalidateWindow(hwnd_);  // a border at the new edges
}

void PictureBox::VisibilityChanged() {
    if (hwnd_ == 0) return;
    if (visible_) RaiseWindow(hwnd_);  // shown above the siblings it covers
    UpdateMapping();
}

LRESULT PictureBox::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KEYDOWN:
        if (KeyDown) {
            // The key code is the low 16 bits of wParam, passed to the handler as a local copy.
            std::int16_t key = static_cast<std::int16_t>(wParam);
            KeyDown(key, CurrentShiftState());
        }
        return 0;
    case WM_MOUSEMOVE:
        if (MouseMove) {
            std::int16_t button = 0;
            if (wParam & MK_LBUTTON) button |= vbLeftButton;
            if (wParam & MK_RBUTTON) button |= vbRightButton;
            if (wParam & MK_MBUTTON) button |= vbMiddleButton;
            // The mouse flags carry only Shift and Ctrl, so Alt is read from the current keyboard
            // state.
            std::int16_t shift = CurrentShiftState() & vbAltMask;
            if (wParam & MK_SHIFT) shift |= vbShiftMask;
            if (wParam & MK_CONTROL) shift |= vbCtrlMask;
            const int inset = ClientInset();
            // Coordinates are made relative to the inner area, then converted to the box's scale.
            // Example: pixel (12, 7) in a Fixed3D twips box at 15 twips per pixel gives X = 150
            // and Y = 75.
            MouseMove(button, shift, PixelsToUnitsX(static_cast<float>(LowWord(lParam) - inset)),
                      PixelsToUnitsY(static_cast<float>(HighWord(lParam) - inset)));
        }
        return 0;
    case WM_PAINT:
        PaintContents();
        if (Paint) Paint();
        return 0;
    default:  // a close request to a control is not answered
        return 0;
    }
}

void PictureBox::PaintContents() {
    if (hwnd_ == 0) return;
    Display* d = Dpy();
    // OpenGL owns the contents of a window with a pixel format: clearing them first would flash.
    if (GetPixelFormat(GetDC(hwnd_)) == 0) XClearWindow(d, Xid(hwnd_));  // the face, where there is one
    const PixelRect r = PixelGeometry();
    // The picture and border are drawn directly only when no face matches the current size: no
    // picture, or a size the face has not caught up with. Labels on this box are drawn last, over
    // everything else.
    if (faceWidth_ != r.width || faceHeight_ != r.height) {
        const int inset = ClientInset();
        if (HasPicture()) DrawPicture(Xid(hwnd_), inset, r.width - 2 * inset, r.height - 2 * inset);
        if (BorderStyle == PictureBorder::Fixed3D) DrawSunkenBorder(Xid(hwnd_), r.width, r.height);
    }
    form_.DrawLabelsOf(*this);
    XFlush(d);
}

// The picture goes to the server once, as a pixmap; drawing copies it to the target's inner top left.
void PictureBox::DrawPicture(unsigned long target, int inset, int innerWidth, int innerHeight) {
    if (innerWidth <= 0 || innerHeight <= 0) return;
    // Decoding and upload happen once, on the first draw; the pixmap lasts until new data or
    // window destruction frees it.
    if (pixmap_ == 0) {
        const platform::Picture* pic = nullptr;
        try {
            pic = &Picture();
        } catch (const RuntimeError&) {
            return;  // undecodable bytes show as no picture
        }
        pixmap_ = UploadPicture(*pic);
        if (pixmap_ == 0) return;
        pixmapWidth_ = pic->width;
        pixmapHeight_ = pic->height;
    }
    // At most the inner area is copied, clipping the picture at the right and bottom; a smaller
    // picture leaves the background showing.
    CopyPixmap(pixmap_, target, std::min(pixmapWidth_, innerWidth), std::min(pixmapHeight_, innerHeight), inset,
               inset);
}

// --- Timer ---------------------------------------------------------------------------------------

Timer::Timer(Form& form) : form_(form) { form.Register(this); }

Timer::~Timer() {
    form_.Unregister(this);
    if (id_ != 0) DestroyTimer(id_);
}

void Timer::SetInterval(unsigned ms) {
    if (ms == interval_) return;
    interval_ = ms;
    Apply();
}

void Timer::SetEnabled(bool on) {
    if (on == enabled_) return;  // enabling a running timer leaves its ticking alone
    enabled_ = on;
    Apply();
}

void Timer::FormLoaded(bool loaded) {
    formLoaded_ = loaded;
    Apply();
}

// The timer runs only while the form is loaded, the timer is enabled and the interval is non-zero;
// otherwise it is stopped but kept, and its id is reused. The callback rechecks the flags at each
// tick, and it captures this, which ~Timer covers by destroying the timer.
void Timer::Apply() {
    if (formLoaded_ && enabled_ && interval_ > 0) {
        if (id_ == 0) id_ = CreateTimer([this] {
            if (formLoaded_ && enabled_ && OnTimer) OnTimer();
        });
        StartTimer(id_, interval_);
    } else if (id_ != 0) {
        StopTimer(id_);
    }
}

// --- Form ----------------------------------------------------------------------------------------

Form::Form() = default;

// Destroys the windows of a form that is still loaded, without raising Unload or Terminate.
Form::~Form() {
    if (loaded_) DestroyWindows();
}

void Form::Register(Control* control) { controls_.push_back(control); }
void Form::Unregister(Control* control) { std::erase(controls_, control); }
void Form::Register(Timer* timer) { timers_.push_back(timer); }
void Form::Unregister(Timer* timer) { std::erase(timers_, timer); }

const std::vector<Form*>& Form::LoadedForms() { return State().loadedForms; }

void Form::SetClientSizeTwips(float width, float height) {
    if (loaded_) {
        w_ = std::max(0, ToPixels(width / Screen.TwipsPerPixelX()));
        h_ = std::max(0, ToPixels(height / Screen.TwipsPerPixelY()));
        ApplyGeometry();
    } else {
        designClientTwips_ = std::pair{width, height};  // converted when the form loads and the DPI is known
    }
}

// The design size is converted here: 4800 by 3600 twips at 15 twips per pixel give a 320 by 240
// client area. If window creation fails, the form stays unloaded. Controls and timers are walked
// over copies of their lists, and Form_Load runs after every control has its window.
void Form::Load() {
    if (loaded_) return;
    if (designClientTwips_) {
        w_ = std::max(0, ToPixels(designClientTwips_->first / Screen.TwipsPerPixelX()));
        h_ = std::max(0, ToPixels(designClientTwips_->second / Screen.TwipsPerPixelY()));
        designClientTwips_.reset();
    }
    CreateWindows();
    if (hwnd_ == 0) return;
    loaded_ = true;
    State().loadedForms.push_back(this);
    // Records the current size as already raised, so Load raises no Resize; Show raises it
    // instead.
    lastResizeW_ = w_;
    lastResizeH_ = h_;
    for (Control* c : std::vector<Control*>(controls_)) c->CreateWindow();
    for (Timer* t : std::vector<Timer*>(timers_)) t->FormLoaded(true);
    Form_Load();
}

// The window is asked for at least 1 by 1 pixel, and that size is recorded as asked. The pending
// list is cleared because a new window has no reports outstanding.
void Form::CreateWindows() {
    askedW_ = std::max(1, w_);
    askedH_ = std::max(1, h_);
    pendingSizes_.clear();
    hwnd_ = CreateWindowX(0, x_, y_, askedW_, askedH_, &RuntimeWindowProc, static_cast<long>(BackColor));
    if (hwnd_ == 0) return;
    State().forms[hwnd_] = this;
    SetWindowCaption(hwnd_, Caption);
    SetWindowBorder(hwnd_, BorderStyle == FormBorder::None ? Border::None : Border::FixedSingle, false);
    if (Icon && !Icon->Empty()) SetWindowIcon(hwnd_, Icon->width, Icon->height, Icon->rgb.data());
    if (!App.TaskVisible()) SetSkipTaskbar(hwnd_, true);
}

void Form::DestroyWindows() {
    for (Timer* t : std::vector<Timer*>(timers_)) t->FormLoaded(false);
    // Timers stop first. Control windows go in reverse construction order, so a nested box is
    // destroyed before its container. The reset flags let the form load again.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) (*it)->DestroyWindow();
    State().forms.erase(hwnd_);
    platform::DestroyWindow(hwnd_);
    hwnd_ = 0;
    loaded_ = false;
    visible_ = false;
    active_ = false;
    std::erase(State().loadedForms, this);
}

void Form::Show() {
    if (!loaded_) {
        Load();
        if (!loaded_) return;  // Load's handler unloaded it
    }
    if (visible_) {
        ActivateOnMap(hwnd_);
        return;
    }
    // A borderless form goes full screen, with its size recorded as asked so the report counts as
    // the form's own. Centring uses the outer frame: a 320-pixel client with 4-pixel sides on a
    // 1024-pixel screen gives x = (1024 - 328) / 2 = 348.
    if (WindowStateValue == WindowState::Maximized) {
        x_ = 0;
        y_ = 0;
        w_ = Screen.PixelWidth();
        h_ = Screen.PixelHeight();
        if (BorderStyle == FormBorder::None) {
            if (w_ != askedW_ || h_ != askedH_) pendingSizes_.emplace_back(w_, h_);
            askedW_ = w_;
            askedH_ = h_;
            SetFullScreen(hwnd_, true);
        } else {
            ApplyGeometry();
        }
    } else if (StartUpCentre) {
        const RECT f = FrameExtents();
        x_ = (Screen.PixelWidth() - (w_ + f.left + f.right)) / 2;
        y_ = (Screen.PixelHeight() - (h_ + f.top + f.bottom)) / 2;
        ApplyGeometry();
    }
    ShowWindow(hwnd_, true);
    visible_ = true;
    // Resize is raised on every showing. Its handler may unload the form, so activation is then
    // skipped.
    RaiseResize();
    if (!loaded_) return;
    ActivateOnMap(hwnd_);
}

void Form::Unload() {
    if (!loaded_) return;
    std::int16_t cancel = 0;
    Form_Unload(cancel);
    // A handler that sets Cancel, or that unloads the form itself, stops here, so DestroyWindows
    // and Terminate run only once.
    if (cancel != 0 || !loaded_) return;
    DestroyWindows();
    Form_Terminate();
}

RECT Form::FrameExtents() const {
    RECT r;
    if (hwnd_ == 0 || BorderStyle == FormBorder::None || !DisplayOpen()) return r;
    ErrorTrap trap;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Reads the window manager's four frame values: left, right, top and bottom. If the property
    // is absent or malformed, r is returned as constructed.
    if (XGetWindowProperty(Dpy(), Xid(hwnd_), Atoms()._NET_FRAME_EXTENTS, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count == 4) {
        // Xlib returns 32-bit format data as an array of long, whatever the size of long.
        const long* v = reinterpret_cast<const long*>(data);
        r.left = static_cast<std::int32_t>(v[0]);
        r.right = static_cast<std::int32_t>(v[1]);
        r.top = static_cast<std::int32_t>(v[2]);
        r.bottom = static_cast<std::int32_t>(v[3]);
    }
    if (data) XFree(data);
    return r;
}

float Form::Left() const { return static_cast<float>(x_) * Screen.TwipsPerPixelX(); }
float Form::Top() const { return static_cast<float>(y_) * Screen.TwipsPerPixelY(); }
float Form::Width() const {
    const RECT f = FrameExtents();
    return static_cast<float>(w_ + f.left + f.right) * Screen.TwipsPerPixelX();
}
float Form::Height() const {
    const RECT f = FrameExtents();
    return static_cast<float>(h_ + f.top + f.bottom) * Screen.TwipsPerPixelY();
}

void Form::SetLeft(float twips) { Move(twips); }

void Form::SetTop(float twips) {
    y_ = ToPixels(twips / Screen.TwipsPerPixelY());
    ApplyGeometry();
}

// The twips give the outer width; subtracting both frame sides leaves the client width. Example:
// 4800 twips at 15 twips per pixel is 320 pixels, less 4 + 4, so w_ = 312.
void Form::SetWidth(float twips) {
    const RECT f = FrameExtents();
    w_ = std::max(0, ToPixels(twips / Screen.TwipsPerPixelX()) - f.left - f.right);
    ApplyGeometry();
}

void Form::SetHeight(float twips) {
    const RECT f = FrameExtents();
    h_ = std::max(0, ToPixels(twips / Screen.TwipsPerPixelY()) - f.top - f.bottom);
    ApplyGeometry();
}

// The frame is read once, before any change, so both width and height subtract the same frame.
void Form::Move(float left, std::optional<float> top, std::optional<float> width, std::optional<float> height) {
    const RECT f = FrameExtents();
    x_ = ToPixels(left / Screen.TwipsPerPixelX());
    if (top) y_ = ToPixels(*top / Screen.TwipsPerPixelY());
    if (width) w_ = std::max(0, ToPixels(*width / Screen.TwipsPerPixelX()) - f.left - f.right);
    if (height) h_ = std::max(0, ToPixels(*height / Screen.TwipsPerPixelY()) - f.top - f.bottom);
    ApplyGeometry();
}

bool Form::Visible() const { return loaded_ && visible_; }

void Form::SetVisible(bool visible) {
    if (visible) {
        Show();
    } else if (loaded_ && visible_) {
        ShowWindow(hwnd_, false);
        visible_ = false;
    }
}

float Form::ScaleWidth() const { return PixelsToUnitsX(static_cast<float>(w_)); }
float Form::ScaleHeight() const { return PixelsToUnitsY(static_cast<float>(h_)); }

// Sends the new geometry to the server (a size of 0 stays 0 here; the X window keeps one pixel) and
// raises Resize at once when the size changed.
void Form::ApplyGeometry() {
    if (!loaded_) return;
    const int w = std::max(1, w_), h = std::max(1, h_);
    // Only a size that differs from the last one asked is queued, so a pure move queues nothing.
    if (w != askedW_ || h != askedH_) {
        if (pendingSizes_.size() >= kMaxPendingSizes) pendingSizes_.erase(pendingSizes_.begin());
        pendingSizes_.emplace_back(w, h);
        askedW_ = w;
        askedH_ = h;
    }
    MoveWindow(hwnd_, x_, y_, w, h);
    RaiseResizeIfChanged();
}

// The size is recorded before the handler runs, so a handler that resizes the form raises a new
// Resize.
void Form::RaiseResize() {
    lastResizeW_ = w_;
    lastResizeH_ = h_;
    Form_Resize();
}

void Form::RaiseResizeIfChanged() {
    if (loaded_ && (w_ != lastResizeW_ || h_ != lastResizeH_)) RaiseResize();
}

// A size the server reports: our own requests come back as they were asked and are already raised;
// another size (the window manager's, the user's) becomes the form's size.
void Form::SizeReported(int width, int height) {
    // A matching report removes that request and every older one. Example: with (320,240) and
    // (400,300) pending, a report of 400 by 300 empties the list and raises nothing.
    const auto own = std::find(pendingSizes_.begin(), pendingSizes_.end(), std::pair{width, height});
    if (own != pendingSizes_.end()) {
        pendingSizes_.erase(pendingSizes_.begin(), own + 1);
        return;
    }
    if (width == askedW_ && height == askedH_) return;
    pendingSizes_.clear();
    askedW_ = width;
    askedH_ = height;
    w_ = width;
    h_ = height;
    RaiseResizeIfChanged();
}

LRESULT Form::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE: {
        int width = static_cast<std::uint16_t>(LowWord(lParam));
        int height = static_cast<std::uint16_t>(HighWord(lParam));
        // An lParam of 0 carries no size, so the client size is read from the window instead.
        if (lParam == 0) {
            RECT r;
            if (!GetClientRect(hwnd_, &r)) return 0;
            width = r.right;
            height = r.bottom;
        }
        SizeReported(width, height);
        return 0;
    }
    case WM_ACTIVATE:
        // active_ makes Activate and Deactivate alternate, each raised once per change.
        if ((wParam & 0xFFFF) != WA_INACTIVE) {
            if (!active_) {
                active_ = true;
                Form_Activate();
            }
        } else if (active_) {
            active_ = false;
            Form_Deactivate();
        }
        return 0;
    case WM_CLOSE:
        Unload();
        return 0;
    case WM_DESTROY:
        // Another client destroyed the window: the form is gone with it, and no event can run on it.
        if (loaded_) DestroyWindows();
        return 0;
    case WM_PAINT:
        // Clears to the background, then draws only the labels placed directly on the form.
        XClearWindow(Dpy(), Xid(hwnd_));
        DrawLabelsOf(*this);
        return 0;
    default:
        return 0;
    }
}

void Form::DrawLabelsOf(Container& container) {
    for (Control* c : controls_) {
        // Labels are matched by container identity and drawn in construction order, so a later
        // label covers an earlier one.
        if (auto* label = dynamic_cast<Label*>(c); label && &label->Parent() == &container) label->Draw();
    }
}

}  // namespace platform
