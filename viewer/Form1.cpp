// The viewer window: its controls, its window events and the rendering set-up.
#include "viewer/Form1.h"

#include <GL/gl.h>

#include <string>

#include "assets/assets.h"
#include "platform/convert.h"
#include "platform/cursor.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/gl.h"
#include "platform/windows.h"
#include "viewer/Caption.h"
#include "viewer/GLinicializace.h"

using namespace platform;

namespace {

constexpr const char* kHelpLine = "F1 = Yardım - F10 Çıkış";
constexpr float kHelpLineTopTwips = 120;

constexpr unsigned kTimer1IntervalMs = 1;     // tour step, active-window watch, focus
constexpr unsigned kTimer2IntervalMs = 5000;  // takes the quality notice away

// Design sizes in pixels; Resize and the key card command place these boxes before they are seen.
constexpr float kNoticeWidth = 610;
constexpr float kNoticeHeight = 80;
constexpr float kKeyCardWidth = 650;
constexpr float kKeyCardHeight = 290;

constexpr Point3f kEyePoint{0, 0, 18};
constexpr std::int32_t kInitialFieldOfView = 100;
constexpr float kInitialSphereScale = 0.6f;

// SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW: topmost and shown, nothing else changes.
constexpr UINT kTopmostFlags = 83;
static_assert(kTopmostFlags == (SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW));

// A number from the range set aside for drama and fiction, so no real line is ever printed.
constexpr const char* kSupportPhone = "01632 960 418";

}  // namespace

Form1Window::Form1Window() {
    Caption = kCaption;
    BorderStyle = FormBorder::None;
    WindowStateValue = WindowState::Maximized;
    ScaleModeValue = ScaleMode::Pixels;
    BackColor = kWindowBackground;
    Icon = LoadPicture(assets::Icon());

    Timer1.SetInterval(kTimer1IntervalMs);
    Timer1.OnTimer = [this] { Timer1_Timer(); };

    Picture2.SetPictureData(assets::KeyCard());
    Picture2.BorderStyle = PictureBorder::Fixed3D;
    Picture2.Move(0, 0, kKeyCardWidth, kKeyCardHeight);
    Picture2.SetVisible(false);

    Picture1.BorderStyle = PictureBorder::None;
    Picture1.ScaleModeValue = ScaleMode::Pixels;
    Picture1.BackColor = kWindowBackground;
    Picture1.AutoRedraw = false;  // so that every repaint raises Paint
    Picture1.Move(0, 0, 0, 0);
    Picture1.Paint = [this] { Picture1_Paint(); };

    Timer2.SetInterval(kTimer2IntervalMs);
    Timer2.OnTimer = [this] { Timer2_Timer(); };

    for (PictureBox* notice : {&Foto_Orta_Mesaj, &Foto_Dusuk_Mesaj}) {
        notice->BorderStyle = PictureBorder::None;
        notice->Move(0, 0, kNoticeWidth, kNoticeHeight);
        notice->SetVisible(false);
    }
    Foto_Orta_Mesaj.SetPictureData(assets::NoticeMedium());
    Foto_Dusuk_Mesaj.SetPictureData(assets::NoticeLow());

    // Texture sources only: never shown, so their size plays no part.
    for (PictureBox* panorama : {&Foto_Kucuk, &Foto_Buyuk}) {
        panorama->BorderStyle = PictureBorder::None;
        panorama->SetVisible(false);
    }
    Foto_Kucuk.SetPictureData(assets::PanoramaSmall());
    Foto_Buyuk.SetPictureData(assets::PanoramaLarge());

    // The six picture boxes share their key and mouse handling.
    for (PictureBox* box : {&Picture1, &Picture2, &Foto_Orta_Mesaj, &Foto_Dusuk_Mesaj, &Foto_Kucuk, &Foto_Buyuk}) {
        box->KeyDown = [this](std::int16_t& KeyCode, std::int16_t) { key_isle(KeyCode); };
        box->MouseMove = [this](std::int16_t, std::int16_t, float, float) { Picture_MouseMove(); };
    }

    Label1.Caption = kHelpLine;
    Label1.ForeColor = 0x000000;
    Label1.Transparent = true;
    Label1.AutoSize = true;
    Label1.SetLeft(0);
    Label1.SetTop(kHelpLineTopTwips / Screen.TwipsPerPixelY());   // the window's scale is pixels
}

void Form1Window::Form_Load() {
    // The large panorama becomes the texture unless the renderer takes exactly 1024 texels; decoding it
    // now overlaps the rendering set-up. Nothing forks from here on.
    Foto_Buyuk.DecodeAhead();
    SetHeight(0);
    SetWidth(0);
    View.EyePoint = kEyePoint;
    View.FieldOfView = kInitialFieldOfView;
    opengl_ayarlar1();
    GLinicializace::HookWheel(Picture1.hWnd());
    App.SetTaskVisible(false);
    ShowCursor(FALSE);
    Move(0, 0, Screen.Width(), Screen.Height());
}

void Form1Window::Form_Resize() {
    Picture1.SetWidth(ScaleWidth());
    Picture1.SetHeight(ScaleHeight());
    otoc();
    Pohled();
    Picture1_Paint();

    // The notices sit at the centre. With an odd size the centre ends in half a pixel; like every
    // conversion of the runtime from a fraction to a whole number, the half goes to the even neighbour.
    const double left = static_cast<double>(ScaleWidth()) / 2 - kNoticeWidth / 2;
    const double top = static_cast<double>(ScaleHeight()) / 2 - kNoticeHeight / 2;
    const float pixelLeft = static_cast<float>(RoundHalfEven(left));
    const float pixelTop = static_cast<float>(RoundHalfEven(top));
    Foto_Dusuk_Mesaj.Move(pixelLeft, pixelTop, kNoticeWidth, kNoticeHeight);
    Foto_Orta_Mesaj.Move(pixelLeft, pixelTop, kNoticeWidth, kNoticeHeight);
}

void Form1Window::Form_Activate() {
    SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, kTopmostFlags);
    Picture1.SetFocus();
}

void Form1Window::Form_Deactivate() { ExitSequence(); }

void Form1Window::Form_Unload(std::int16_t& Cancel) {
    (void)Cancel;
    ExitSequence();
}

void Form1Window::Form_Terminate() { ExitSequence(); }

void Form1Window::ExitSequence() {
    GLinicializace::UnhookWheel(Picture1.hWnd());
    ShowCursor(TRUE);
    End();
}

void Form1Window::opengl_ayarlar1() {
    // A runtime error in any step abandons the rest: the user is told whom to call, and the program ends.
    try {
        if (View.SphereScale == 0) View.SphereScale = kInitialSphereScale;
        View.Pitch = 0;
        View.Yaw = 0;
        View.Roll = 0;
        GLinicializace::SetupPixelFormat(Picture1.hDC());
        const HGLRC context = wglCreateContext(Picture1.hDC());
        wglMakeCurrent(Picture1.hDC(), context);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glShadeModel(GL_FLAT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        LoadGLTextures();
    } catch (const RuntimeError&) {
        MsgBox(std::string("Hata Oluştu - ") + kSupportPhone + " Telefona bildire bildirebilirsiniz?", vbOKOnly);
        End();
    }
}

Form1Window& Form1() {
    // Never destroyed: the program ends with End, and its windows go with the connection.
    static Form1Window* const form = new Form1Window;
    return *form;
}
