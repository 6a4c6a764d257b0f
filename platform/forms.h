// The forms runtime: forms with picture boxes, labels and timers, their properties and events. The
// application and screen objects that go with it come from application.h.
//
// A form is a class derived from Form whose controls are members, constructed in creation order with
// their container. The form's windows are made when it loads; its events are virtual methods, a
// control's events are std::function members that the form sets in its constructor:
//
//     class MyForm : public Form {
//     public:
//         PictureBox Picture1{*this, *this};
//         MyForm() { Picture1.KeyDown = [this](int16_t& k, int16_t s) { Picture1_KeyDown(k, s); }; }
//         void Form_Load() override;
//     };
//
// Positions and sizes of a form are in twips; those of a control are in its container's scale.
// Every window of the runtime gets the runtime's default window procedure, which raises the events;
// a window procedure installed with SetWindowLongA can pass messages on to it with CallWindowProcA.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/fonts.h"
#include "platform/pictures.h"
#include "platform/types.h"

namespace platform {

enum class ScaleMode { Twips, Pixels };
enum class FormBorder { None, FixedSingle };
enum class PictureBorder { None, Fixed3D };  // Fixed3D: the default sunken 2-pixel border
enum class WindowState { Normal, Maximized };

// System colour for window backgrounds.
constexpr unsigned long kWindowBackground = 0xFFFFFF;

class Form;
class Control;

// Something that holds controls: a form or a picture box.
class Container {
public:
    virtual ~Container() = default;
    virtual HWND hWnd() const = 0;
    virtual ScaleMode Scale() const = 0;
    virtual Form& OwnerForm() = 0;
    // Pixels per unit of this container's scale, across and down.
    float UnitsToPixelsX(float units) const;
    float UnitsToPixelsY(float units) const;
    float PixelsToUnitsX(float pixels) const;
    float PixelsToUnitsY(float pixels) const;
    // Pixels between the window's edge and the inner area where controls and pictures start (a border).
    virtual int ClientInset() const { return 0; }
};

// A rectangle in a window's pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A control that has a place in its container (picture box, label).
class Control {
public:
    Control(Form& form, Container& container);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    float Left() const { return left_; }
    float Top() const { return top_; }
    float Width() const {
        SettleSize();
        return width_;
    }
    float Height() const {
        SettleSize();
        return height_;
    }
    void SetLeft(float v);
    void SetTop(float v);
    void SetWidth(float v);
    void SetHeight(float v);
    void Move(float left, float top, float width, float height);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);

    Container& Parent() { return container_; }
    Form& OwnerForm() { return form_; }
    // Where the control lies in its container's window, in pixels (width and height may be 0).
    PixelRect PixelGeometry() const;

    // Runtime internals: make and drop the control's window when the form loads and unloads.
    virtual void CreateWindow() {}
    virtual void DestroyWindow() {}

protected:
    virtual void GeometryChanged() {}
    virtual void VisibilityChanged() {}
    // Works out a size that is left until it is first needed (a label's text extent).
    virtual void SettleSize() const {}

    Form& form_;
    Container& container_;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
};

// A label: text drawn on its container's surface (no window of its own).
class Label : public Control {
public:
    Label(Form& form, Container& container);

    std::string Caption;          // UTF-8
    FontSpec Font;
    unsigned long ForeColor = 0x000000;
    bool Transparent = true;      // BackStyle transparent
    unsigned long BackColor = kWindowBackground;
    bool AutoSize = false;        // sizes itself to its text when the caption or font changes

    // Applies AutoSize now (call after setting Caption or Font).
    void Refresh();
    // Draws the label onto its container's window (the runtime calls this when the container paints).
    void Draw();

    // Once the form loads, AutoSize applies when the label is first drawn or its size is asked: the
    // fonts are loaded only then, and a label that is never seen never loads them.
    void CreateWindow() override;

protected:
    void GeometryChanged() override;
    void VisibilityChanged() override;
    void SettleSize() const override;

private:
    bool sizePending_ = false;
};

// A picture box: a child window that shows a picture and raises KeyDown, MouseMove and Paint.
class PictureBox : public Control, public Container {
public:
    PictureBox(Form& form, Container& container);
    ~PictureBox() override;

    PictureBorder BorderStyle = PictureBorder::Fixed3D;
    ScaleMode ScaleModeValue = ScaleMode::Twips;
    unsigned long BackColor = kWindowBackground;
    bool AutoRedraw = false;

    // The picture, decoded from embedded JPEG or bitmap bytes on first use.
    void SetPictureData(std::span<const std::uint8_t> encoded);
    const platform::Picture& Picture();
    bool HasPicture() const;
    // Starts decoding the picture on a second thread; Picture waits for it. Only where no fork follows.
    // The picture then comes laid out as a bitmap file's rows (PixelLayout::BitmapRows).
    void DecodeAhead();
    // Hands the decoded picture over and forgets it: it is decoded again when next needed.
    platform::Picture TakePicture();

    HWND hWnd() const override { return hwnd_; }
    HDC hDC();
    ScaleMode Scale() const override { return ScaleModeValue; }
    Form& OwnerForm() override { return form_; }
    int ClientInset() const override;
    // The inner area (inside the border) in the box's own scale.
    float ScaleWidth() const;
    float ScaleHeight() const;
    void SetFocus();
    void Refresh();   // repaint now

    std::function<void(std::int16_t& KeyCode, std::int16_t Shift)> KeyDown;
    std::function<void(std::int16_t Button, std::int16_t Shift, float X, float Y)> MouseMove;
    std::function<void()> Paint;

    // Runtime internals.
    void CreateWindow() override;
    void DestroyWindow() override;
    LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    void GeometryChanged() override;
    void VisibilityChanged() override;

private:
    void PaintContents();
    void DrawPicture(unsigned long target, int inset, int innerWidth, int innerHeight);
    void UpdateFace();
    void UpdateMapping();
    HWND hwnd_ = 0;
    std::span<const std::uint8_t> encoded_;
    std::optional<platform::Picture> picture_;
    std::unique_ptr<PictureDecode> decoding_;  // DecodeAhead's, until Picture takes it
    unsigned long pixmap_ = 0;  // server copy of the picture
    int pixmapWidth_ = 0, pixmapHeight_ = 0;  // its size
    int faceWidth_ = 0, faceHeight_ = 0;  // the size of the face the window shows as its background, 0: none
};

// A timer control: raises Timer every Interval milliseconds while Enabled and its form is loaded.
class Timer {
public:
    explicit Timer(Form& form);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);

    std::function<void()> OnTimer;

    // Runtime internals: the form starts and stops its timers when it loads and unloads.
    void FormLoaded(bool loaded);

private:
    void Apply();
    Form& form_;
    int id_ = 0;
    unsigned interval_ = 0;
    bool enabled_ = true;
    bool formLoaded_ = false;
};

// A form: a top-level window with its controls.
class Form : public Container {
public:
    Form();
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Design-time properties, set in the derived form's constructor.
    std::string Caption;          // UTF-8
    FormBorder BorderStyle = FormBorder::FixedSingle;
    ScaleMode ScaleModeValue = ScaleMode::Twips;
    unsigned long BackColor = kWindowBackground;
    WindowState WindowStateValue = WindowState::Normal;
    bool StartUpCentre = false;   // centred on the screen when first shown
    std::optional<platform::Picture> Icon;
    FontSpec Font;

    // The design size of the client area, in twips, before the form loads.
    void SetClientSizeTwips(float width, float height);

    // Load without showing (raises Load once), Show without waiting (loads first, maps, raises Resize,
    // and Activate once the window has the focus), Unload (raises Unload; unless cancelled, destroys the
    // windows and raises Terminate).
    void Load();
    void Show();
    void Unload();
    bool Loaded() const { return loaded_; }

    // Outer position and size, twips.
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    void SetLeft(float twips);
    void SetTop(float twips);
    void SetWidth(float twips);
    void SetHeight(float twips);
    void Move(float left, std::optional<float> top = {}, std::optional<float> width = {},
              std::optional<float> height = {});
    bool Visible() const;
    void SetVisible(bool visible);

    // The client area in the form's scale.
    float ScaleWidth() const;
    float ScaleHeight() const;

    HWND hWnd() const override { return hwnd_; }
    ScaleMode Scale() const override { return ScaleModeValue; }
    Form& OwnerForm() override { return *this; }

    // Events.
    virtual void Form_Load() {}
    virtual void Form_Resize() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    virtual void Form_Unload(std::int16_t& Cancel) { (void)Cancel; }
    virtual void Form_Terminate() {}

    // Runtime internals.
    void Register(Control* control);
    void Unregister(Control* control);
    void Register(Timer* timer);
    void Unregister(Timer* timer);
    LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam);
    const std::vector<Control*>& Controls() const { return controls_; }
    // Draws the labels that lie on the given container (the form or a picture box).
    void DrawLabelsOf(Container& container);

    // Every loaded form, in load order.
    static const std::vector<Form*>& LoadedForms();

private:
    void CreateWindows();
    void DestroyWindows();
    void ApplyGeometry();
    void RaiseResizeIfChanged();
    void RaiseResize();
    void SizeReported(int width, int height);
    RECT FrameExtents() const;  // the window manager's frame on each side, pixels
    HWND hwnd_ = 0;
    bool loaded_ = false;
    bool visible_ = false;
    bool active_ = false;
    // Outer position and client size in pixels; the size may be 0 (the X window is then kept at 1 pixel).
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
    std::optional<std::pair<float, float>> designClientTwips_;
    int lastResizeW_ = -1, lastResizeH_ = -1;
    // Sizes asked of the X server whose reports are still to come; a report of one of them is our own.
    std::vector<std::pair<int, int>> pendingSizes_;
    int askedW_ = -1, askedH_ = -1;
    std::vector<Control*> controls_;
    std::vector<Timer*> timers_;
};

}  // namespace platform
