// The viewer's keyboard commands on the shown viewer: what each key changes and redraws, the bounds of
// zoom and scale, the key card, the way out, and keys that arrive through the platform.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "keys_support.h"
#include "platform/cursor.h"
#include "platform/display.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "support/xserver.h"
#include "viewer/GLinicializace.h"

namespace {

using namespace keystest;
using scenetest::Settle;
using scenetest::Viewer;

// Each test starts from the viewer as it stands after load, because SetUp calls ResetViewer. Tests
// that loop over cases call it again for each case, since every press changes the one shared
// viewer.
class Keys : public ::testing::Test {
protected:
    void SetUp() override { ResetViewer(); }
    // This returns the live ViewState by reference. Writing TourCounter through it changes what
    // the next key press starts from.
    static ViewState& View() { return Viewer().View; }
};

// What a key leaves of the view and the key card, starting from the state after load.
struct After {
    // These defaults are the values after load, so a case names only the fields its key changes.
    // For example, Page Up lists only 97 and expects the scale, angles and card still at 100's
    // companions 0.6, 0, 0 and hidden.
    std::int32_t fieldOfView = 100;
    float scale = 0.6f;
    float yaw = 0;
    float pitch = 0;
    bool card = false;
};

struct KeyCase {
    const char* name;
    std::int16_t code;
    After after;
    Redrawn redrawn;
};

// The expected values follow the commands' steps. Page Up gives 100 - 3 = 97 and Page Down 100 + 3
// = 103. End takes 0.6 down to 0.54, a factor of 0.9, and Home takes it up to 0.66, a factor of
// 1.1. Each arrow turns by one degree.
const KeyCase kKeyCases[] = {
    {"F1 shows the key card", F(1), {.card = true}, kNoRedraw},
    {"Esc with the card hidden shows it", kEsc, {.card = true}, kNoRedraw},
    {"F2 widest view", F(2), {.fieldOfView = 120, .scale = 0.00321f}, kFullRedraw},
    {"F9 with the card hidden", F(9), {}, kNoRedraw},
    {"Page Up", kPageUp, {.fieldOfView = 97}, kFullRedraw},
    {"Page Down", kPageDown, {.fieldOfView = 103}, kFullRedraw},
    {"End", kEnd, {.scale = 0.54f}, kQuickRedraw},
    {"Home", kHome, {.scale = 0.66f}, kQuickRedraw},
    {"Left", kLeft, {.yaw = -1}, kQuickRedraw},
    {"Right", kRight, {.yaw = 1}, kQuickRedraw},
    {"Up", kUp, {.pitch = -1}, kQuickRedraw},
    {"Down", kDown, {.pitch = 1}, kQuickRedraw},
    {"F3", F(3), {}, kFullRedraw},
    {"F4", F(4), {}, kFullRedraw},
    {"F5", F(5), {}, kFullRedraw},
    {"F6", F(6), {}, kFullRedraw},
    {"F7", F(7), {}, kFullRedraw},
    {"F8", F(8), {}, kFullRedraw},
    // Keys without a command.
    {"letter A", kLetterA, {}, kNoRedraw},
    {"F11", F(11), {}, kNoRedraw},
    {"F12", F(12), {}, kNoRedraw},
    {"Shift alone", kShift, {}, kNoRedraw},
    {"Ctrl alone", kCtrl, {}, kNoRedraw},
    {"Enter", 13, {}, kNoRedraw},
};

TEST_F(Keys, EveryKeyRestartsTheTourAndRunsOnlyItsOwnCommand) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        ResetViewer();
        // The counter is set to a non-zero value so that its reset to 0 shows for every key,
        // including those with no command.
        View().TourCounter = 250;
        // Observe clears list 1 and both matrices first, so the result reflects only this one
        // press.
        const Redrawn redrawn = Observe([&] { Press(c.code); });
        EXPECT_EQ(View().TourCounter, 0);
        EXPECT_EQ(View().FieldOfView, c.after.fieldOfView);
        EXPECT_EQ(View().SphereScale, c.after.scale);
        EXPECT_EQ(View().Yaw, c.after.yaw);
        EXPECT_EQ(View().Pitch, c.after.pitch);
        // No key in the table turns Roll, so it must stay 0 whatever was pressed.
        EXPECT_EQ(View().Roll, 0.0f);
        EXPECT_EQ(Viewer().Picture2.Visible(), c.after.card);
        EXPECT_EQ(redrawn, c.redrawn);
    }
}

TEST_F(Keys, QuickRedrawShowsTheChangedViewWithoutRebuildingTheSphere) {
    // The frame on the screen follows the arrow key: the model-view matrix holds the new yaw.
    Press(kRight);
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // At scale 0.6 and one degree of yaw, the model-view holds 0.6·cos 1° in m[0] and 0.6·sin 1°
    // in m[8]. This shows the quick redraw loaded the new angle and not the old one.
    const double radians = 1.0 * 3.141592653589793 / 180;
    EXPECT_NEAR(m[0], 0.6 * std::cos(radians), 1e-6);
    EXPECT_NEAR(m[8], 0.6 * std::sin(radians), 1e-6);
}

// Page Up steps down by 3 until 61; the next step would give 58, so it is held at 60. Page Down
// goes 118 → 121, held at 120. Every press, even at a bound, must still redraw in full.
TEST_F(Keys, PageKeysStepByThreeDegreesAndStopAtTheBoundsButStillRedraw) {
    struct Run {
        std::int16_t key;
        std::vector<std::int32_t> fieldOfView;  // after each press, from 100
    };
    const Run runs[] = {
        {kPageUp, {97, 94, 91, 88, 85, 82, 79, 76, 73, 70, 67, 64, 61, 60, 60}},
        {kPageDown, {103, 106, 109, 112, 115, 118, 120, 120}},
    };
    for (const Run& run : runs) {
        ResetViewer();
        for (const std::int32_t expected : run.fieldOfView) {
            const Redrawn redrawn = Observe([&] { Press(run.key); });
            ASSERT_EQ(View().FieldOfView, expected) << "key " << run.key;
            EXPECT_EQ(redrawn, kFullRedraw) << "at " << expected;
        }
    }
    // The projection that stands afterwards is the one of the bound.
    ResetViewer();
    // Fourteen presses reach 60, so twenty leave the field of view resting at the bound.
    for (int i = 0; i < 20; ++i) Press(kPageUp);
    GLdouble p[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    // A perspective with a 60-degree field of view puts 1/tan(30°) ≈ 1.732 in p[5]. Matching it
    // shows the projection was built from the clamped value.
    const double f = 1 / std::tan(60.0 * 3.141592653589793 / 360);
    EXPECT_NEAR(p[5], f, 1e-6);
}

TEST_F(Keys, WidestViewThenPageUpGives117) {
    // F2 sets 120 and its scale. The following Page Up must move only the field of view, 120 - 3 =
    // 117.
    Press(F(2));
    Press(kPageUp);
    EXPECT_EQ(View().FieldOfView, 117);
    EXPECT_EQ(View().SphereScale, 0.00321f);
}

TEST_F(Keys, ScaleProductIsFormedInDoubleAndKeptInSingle) {
    // Two steps from 0.6 tell the double product from a single one (which gives ...fcp-2 and ...48p-1).
    Press(kEnd);
    Press(kEnd);
    EXPECT_EQ(View().SphereScale, 0x1.f1a9fep-2f);
    ResetViewer();
    Press(kHome);
    Press(kHome);
    EXPECT_EQ(View().SphereScale, 0x1.73b646p-1f);
}

TEST_F(Keys, ScaleComesToRestAtTheSinglePrecisionBounds) {
    Press(F(2));
    const float widest = View().SphereScale;
    // Widened to double, the stored value differs from 0.00321. This shows the bound is held as a
    // float.
    EXPECT_EQ(static_cast<double>(widest), 0.0032099999953061342);

    ResetViewer();
    // Since 0.6 × 0.9^80 is about 0.00013, well under 0.00321, eighty End presses are enough to
    // reach the lower bound.
    for (int i = 0; i < 80; ++i) Press(kEnd);
    EXPECT_EQ(View().SphereScale, widest);
    EXPECT_EQ(Observe([] { Press(kEnd); }), kQuickRedraw) << "at the bound End still redraws";
    EXPECT_EQ(View().SphereScale, widest);

    ResetViewer();
    // Since 0.6 × 1.1^50 is about 70, fifty Home presses pass the upper bound. The scale must rest
    // at the float nearest 9.99999, and one more press keeps it there.
    for (int i = 0; i < 50; ++i) Press(kHome);
    EXPECT_EQ(static_cast<double>(View().SphereScale), 9.999990463256836);
    Press(kHome);
    EXPECT_EQ(View().SphereScale, 9.99999f);
}

// Whole turns are given back once an angle reaches 360 degrees either way; below that nothing changes.
TEST_F(Keys, ArrowsTurnByExactlyOneDegreeWithinATurn) {
    // Hundreds of presses follow, each drawing a frame, so a small surface keeps the test quick.
    const scenetest::SmallSurface cheapFrames;  // every press draws; only the angles count here
    for (int i = 0; i < 359; ++i) Press(kRight);
    EXPECT_EQ(View().Yaw, 359.0f);
    Press(kRight);
    EXPECT_EQ(View().Yaw, 0.0f);
    for (int i = 0; i < 40; ++i) Press(kRight);
    EXPECT_EQ(View().Yaw, 40.0f);
    // From 40, 401 Left presses reach -361. The whole turn is given back at -360, leaving -1.
    for (int i = 0; i < 401; ++i) Press(kLeft);
    EXPECT_EQ(View().Yaw, -1.0f);
    // Three Up presses give -3; five Down presses then give -3 + 5 = 2.
    for (int i = 0; i < 3; ++i) Press(kUp);
    EXPECT_EQ(View().Pitch, -3.0f);
    for (int i = 0; i < 5; ++i) Press(kDown);
    EXPECT_EQ(View().Pitch, 2.0f);

    // The fractions show that whole turns are subtracted rather than the angle being zeroed. 359.5
    // + 1 = 360.5 becomes 0.5, and -359.25 - 1 = -360.25 becomes -0.25.
    View().Yaw = 359.5f;
    View().Pitch = -359.25f;
    Press(kRight);
    Press(kUp);
    EXPECT_EQ(View().Yaw, 0.5f);
    EXPECT_EQ(View().Pitch, -0.25f);
}

// ---- The key card --------------------------------------------------------------------------------

// Resizes the viewer window to a size in pixels and waits for its Resize.
void ResizeViewer(int width, int height) {
    Form1Window& form = Viewer();
    // Move takes twips, so pixels are multiplied by the screen's twips per pixel. The wait then
    // compares ScaleWidth and ScaleHeight in pixels, pumping events until the Resize has arrived.
    form.Move(0, 0, static_cast<float>(width) * platform::Screen.TwipsPerPixelX(),
              static_cast<float>(height) * platform::Screen.TwipsPerPixelY());
    const bool resized = testsupport::WaitFor([&] {
        platform::DoEvents();
        return form.ScaleWidth() == static_cast<float>(width) && form.ScaleHeight() == static_cast<float>(height);
    });
    ASSERT_TRUE(resized) << "the viewer did not take " << width << " x " << height;
}

struct CardPlace {
    float left, top, width, height;
};
// The card's place is read in the same units as ScaleWidth, so it can be compared with the window
// size in pixels.
CardPlace CardNow() {
    const platform::PictureBox& card = Viewer().Picture2;
    return {card.Left(), card.Top(), card.Width(), card.Height()};
}

// The 650 × 290 card is centred with left = width / 2 - 325 and top = height / 2 - 145. Odd sizes
// are used so that the half pixel shows the division is not rounded.
TEST_F(Keys, KeyCardIsCentredForTheWindowSizeAtTheKeyPress) {
    ResizeViewer(1001, 701);
    Press(F(1));
    CardPlace place = CardNow();
    EXPECT_EQ(place.left, 175.5f);  // 1001 / 2 - 325
    EXPECT_EQ(place.top, 205.5f);   // 701 / 2 - 145
    EXPECT_EQ(place.width, 650.0f);
    EXPECT_EQ(place.height, 290.0f);
    EXPECT_TRUE(Viewer().Picture2.Visible());

    // A resize leaves the shown card where it is; F1 places it again for the new size.
    ResizeViewer(800, 600);
    EXPECT_EQ(CardNow().left, 175.5f);
    Press(F(1));
    place = CardNow();
    // At 800 × 600, F1 places the card at 800 / 2 - 325 = 75 and 600 / 2 - 145 = 155.
    EXPECT_EQ(place.left, 75.0f);
    EXPECT_EQ(place.top, 155.0f);
    EXPECT_TRUE(Viewer().Picture2.Visible());

    // F9 hides it; F9 again changes nothing, and Esc shows it at the current size.
    Press(F(9));
    EXPECT_FALSE(Viewer().Picture2.Visible());
    // With the card already hidden, a second F9 must change nothing, neither the place nor the
    // frame.
    const Redrawn redrawn = Observe([] { Press(F(9)); });
    EXPECT_EQ(redrawn, kNoRedraw);
    EXPECT_FALSE(Viewer().Picture2.Visible());
    EXPECT_EQ(CardNow().left, 75.0f);
    EXPECT_EQ(CardNow().top, 155.0f);

    // The window is enlarged to the full screen first, so Esc has to compute the place for the new
    // size rather than reuse 75 and 155.
    ResizeViewer(platform::Screen.PixelWidth(), platform::Screen.PixelHeight());
    Press(kEsc);
    EXPECT_TRUE(Viewer().Picture2.Visible());
    EXPECT_EQ(CardNow().left, static_cast<float>(platform::Screen.PixelWidth()) / 2 - 325);
    EXPECT_EQ(CardNow().top, static_cast<float>(platform::Screen.PixelHeight()) / 2 - 145);
}

// ---- The way out ---------------------------------------------------------------------------------

struct ProgramEnded {};

// While it lives, End reports here instead of failing the test.
class EndCatcher {
public:
    // End throws here, so the press that ends the program unwinds out of key_isle into the test's
    // EXPECT_THROW.
    EndCatcher() {
        platform::SetEndHandler([] { throw ProgramEnded{}; });
    }
    // Afterwards, an End anywhere else records a failure and still throws, so the rest of that
    // press is not run as if nothing happened.
    ~EndCatcher() {
        platform::SetEndHandler([] {
            ADD_FAILURE() << "the program ended";
            throw ProgramEnded{};
        });
    }
};

int CursorCounter() {
    // The count is read by showing the cursor once and taking one off the returned value. Hiding
    // it again straight after restores the count it read.
    const int counter = platform::ShowCursor(platform::TRUE) - 1;
    platform::ShowCursor(platform::FALSE);
    return counter;
}

TEST_F(Keys, ExitKeysUnhookTheWheelShowTheCursorAndEnd) {
    struct ExitCase {
        const char* name;
        std::vector<std::int16_t> keys;  // the last one is expected to end the program
    };
    const ExitCase cases[] = {
        {"Esc, then Esc again", {kEsc, kEsc}},
        {"F1, then Esc", {F(1), kEsc}},
        {"F10 with the card hidden", {F(10)}},
        {"F10 with the card shown", {F(1), F(10)}},
    };
    const platform::HWND surface = Viewer().Picture1.hWnd();
    // While the viewer runs, the drawing surface's window procedure is the wheel hook. At exit it
    // must be given back the procedure kept when the hook was set.
    const platform::LONG wheelProc = platform::AddressOf(&GLinicializace::WheelProc);
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetViewer();
        ASSERT_EQ(platform::GetWindowLongA(surface, platform::GWL_WNDPROC), wheelProc);
        const int hiddenCount = CursorCounter();
        EndCatcher catcher;
        // Every key but the last is pressed first; the last is the one expected to end the
        // program.
        for (std::size_t i = 0; i + 1 < c.keys.size(); ++i) Press(c.keys[i]);
        EXPECT_EQ(CursorCounter(), hiddenCount) << "only the exit shows the cursor";
        // A non-zero counter shows that the exit press also restarts the tour before it ends the
        // program.
        View().TourCounter = 7;
        EXPECT_THROW(Press(c.keys.back()), ProgramEnded);
        EXPECT_EQ(View().TourCounter, 0);
        EXPECT_EQ(platform::GetWindowLongA(surface, platform::GWL_WNDPROC), GLinicializace::KeptWheelProc);
        EXPECT_NE(GLinicializace::KeptWheelProc, wheelProc);
        EXPECT_EQ(CursorCounter(), hiddenCount + 1);

        // Back to the running viewer for the next case.
        GLinicializace::HookWheel(surface);
        platform::ShowCursor(platform::FALSE);
    }
}

// ---- Keys through the platform -------------------------------------------------------------------

TEST_F(Keys, EveryPictureBoxHandsItsKeysToTheSameCommands) {
    Form1Window& form = Viewer();
    platform::PictureBox* const boxes[] = {&form.Picture1,         &form.Picture2,  &form.Foto_Orta_Mesaj,
                                           &form.Foto_Dusuk_Mesaj, &form.Foto_Kucuk, &form.Foto_Buyuk};
    const char* const names[] = {"Picture1", "Picture2", "Foto_Orta_Mesaj", "Foto_Dusuk_Mesaj", "Foto_Kucuk",
                                 "Foto_Buyuk"};
    for (int b = 0; b < 6; ++b) {
        SCOPED_TRACE(names[b]);
        ResetViewer();
        const platform::HWND window = boxes[b]->hWnd();
        ASSERT_NE(window, 0);
        // Each key goes straight to the box's window as WM_KEYDOWN with the code in wParam. The
        // counter is set first, so its reset proves the box passed the key on.
        const auto key = [&](std::int16_t code) {
            View().TourCounter = 99;
            platform::SendMessageA(window, platform::WM_KEYDOWN, static_cast<platform::WPARAM>(code), 0);
            EXPECT_EQ(View().TourCounter, 0) << "key " << code;
        };
        key(kRight);
        key(kDown);
        key(kPageDown);
        key(kEnd);
        // From the state after load, Right, Down, Page Down and End leave yaw 1, pitch 1, field of
        // view 103 and scale 0.54.
        EXPECT_EQ(View().Yaw, 1.0f);
        EXPECT_EQ(View().Pitch, 1.0f);
        EXPECT_EQ(View().FieldOfView, 103);
        EXPECT_EQ(View().SphereScale, 0.54f);
        key(F(1));
        EXPECT_TRUE(form.Picture2.Visible());
        key(F(9));
        EXPECT_FALSE(form.Picture2.Visible());
        key(F(4));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        key(F(3));
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        key(F(2));
        EXPECT_EQ(View().FieldOfView, 120);
        // The letter has no command, so F2's field of view and scale must still stand.
        key(kLetterA);
        EXPECT_EQ(View().FieldOfView, 120);
        EXPECT_EQ(View().SphereScale, 0.00321f);
    }
}

// Presses and releases keys on the X server, as a keyboard would, and lets the viewer handle them.
class Keyboard {
public:
    void Down(KeySym sym) { Send(sym, true); }
    void Up(KeySym sym) { Send(sym, false); }
    void Tap(KeySym sym) {
        Down(sym);
        Up(sym);
    }

private:
    // The fake key goes through a separate X client. XSync waits until the server has taken it,
    // and Settle lets the viewer handle the event before the next key is sent.
    void Send(KeySym sym, bool press) {
        XTestFakeKeyEvent(client_.dpy(), XKeysymToKeycode(client_.dpy(), sym), press ? True : False, CurrentTime);
        XSync(client_.dpy(), False);
        Settle();
    }
    testsupport::OtherClient client_;
};

// Keys with no command, whatever they type, restart the tour as it runs on its own timer: punctuation,
// the logo and menu keys, and a key that types a letter no table names (a Turkish g-breve).
TEST_F(Keys, EveryKeyRestartsTheRunningTour) {
    Form1Window& form = Viewer();
    // Focus must be on the drawing surface, or the server's key events would not reach the viewer.
    form.Picture1.SetFocus();
    Settle();
    ASSERT_EQ(platform::GetFocus(), form.Picture1.hWnd());
    testsupport::OtherClient keyboard;
    Display* dpy = keyboard.dpy();
    const KeyCode unused = testsupport::UnusedKeycode(dpy);
    ASSERT_NE(unused, 0);
    // An unused key code is mapped to g-breve, so that key types a character no key table in the
    // viewer names.
    testsupport::KeyRemap turkish(dpy, unused, XK_gbreve);
    Settle();

    // The timer runs only while this object lives, so it is switched off again when the test ends,
    // also when an assertion returns early.
    struct TourRuns {  // Timer1 runs the tour for this test alone
        Form1Window& form;
        explicit TourRuns(Form1Window& f) : form(f) { form.Timer1.SetEnabled(true); }
        ~TourRuns() { form.Timer1.SetEnabled(false); }
    } running{form};
    constexpr std::int16_t kTouring = 1000;
    const std::pair<const char*, KeyCode> keys[] = {
        {"comma", XKeysymToKeycode(dpy, XK_comma)},         {"bracketleft", XKeysymToKeycode(dpy, XK_bracketleft)},
        {"Super_L", XKeysymToKeycode(dpy, XK_Super_L)},     {"Menu", XKeysymToKeycode(dpy, XK_Menu)},
        {"a key typing g-breve", unused},
    };
    for (const auto& [name, code] : keys) {
        SCOPED_TRACE(name);
        ASSERT_NE(code, 0);
        // The timer must first raise the counter above 1000, proving the tour runs. After the key,
        // a value below 1000 shows it was reset, even if the timer ticked again since.
        View().TourCounter = kTouring;
        ASSERT_TRUE(testsupport::WaitFor([&] {
            platform::DoEvents();
            return View().TourCounter > kTouring;
        })) << "the tour runs";
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XSync(dpy, False);
        EXPECT_TRUE(testsupport::WaitFor([&] {
            platform::DoEvents();
            return View().TourCounter < kTouring;
        })) << "the tour did not start again";
    }
    EXPECT_EQ(View().FieldOfView, 100) << "no key had a command";
    EXPECT_EQ(View().SphereScale, 0.6f);
    EXPECT_FALSE(form.Picture2.Visible());
}

TEST_F(Keys, RealKeyPressesReachTheCommandsAndModifiersChangeNothing) {
    int xtestEvent, xtestError, major, minor;
    ASSERT_TRUE(XTestQueryExtension(platform::Dpy(), &xtestEvent, &xtestError, &major, &minor));
    Form1Window& form = Viewer();
    form.Picture1.SetFocus();
    Settle();
    ASSERT_EQ(platform::GetFocus(), form.Picture1.hWnd());

    Keyboard keyboard;
    // The counter is set to 40, so that the Right press's reset to 0 can be told apart from the
    // starting value.
    View().TourCounter = 40;
    keyboard.Tap(XK_Right);
    EXPECT_TRUE(testsupport::WaitFor([&] {
        platform::DoEvents();
        return View().Yaw == 1.0f;
    }));
    EXPECT_EQ(View().TourCounter, 0);

    // Shift alone restarts the tour and does nothing else; Shift+F1 is F1.
    View().TourCounter = 40;
    // Pressing Shift alone must reset the counter and do nothing else, so the card stays hidden.
    keyboard.Down(XK_Shift_L);
    EXPECT_TRUE(testsupport::WaitFor([&] {
        platform::DoEvents();
        return View().TourCounter == 0;
    }));
    EXPECT_FALSE(form.Picture2.Visible());
    keyboard.Tap(XK_F1);
    keyboard.Up(XK_Shift_L);
    EXPECT_TRUE(testsupport::WaitFor([&] {
        platform::DoEvents();
        return form.Picture2.Visible();
    }));
    // F1 with Shift held places the card for the window's current width, as a plain F1 does.
    EXPECT_EQ(CardNow().left, form.ScaleWidth() / 2 - 325);

    // Ctrl+Page Up is Page Up; Alt+Right is Right.
    keyboard.Down(XK_Control_L);
    keyboard.Tap(XK_Page_Up);
    keyboard.Up(XK_Control_L);
    keyboard.Down(XK_Alt_L);
    keyboard.Tap(XK_Right);
    keyboard.Up(XK_Alt_L);
    EXPECT_TRUE(testsupport::WaitFor([&] {
        platform::DoEvents();
        return View().FieldOfView == 97 && View().Yaw == 2.0f;
    }));
    // Page Up with Ctrl gives 100 - 3 = 97, and Right with Alt takes yaw from 1 to 2. Pitch and
    // scale keep their values after load.
    EXPECT_EQ(View().FieldOfView, 97);
    EXPECT_EQ(View().Yaw, 2.0f);
    EXPECT_EQ(View().Pitch, 0.0f);
    EXPECT_EQ(View().SphereScale, 0.6f);
}

}  // namespace
