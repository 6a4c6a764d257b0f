/*
 * Watches what one drawing step does. Observe clears the screen to black, makes display list 1 a
 * bare clear, resets the projection and model-view matrices and selects the texture matrix, then
 * runs the step. Afterwards it compares the matrices with ones built from the viewer's View,
 * replays list 1 in feedback mode, and reads the screen centre through a second client. TourTest
 * resets the shared viewer around each test, and EndRecorder swaps what End does.
 */
#include "tour_gl/tour_fixture.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/cursor.h"
#include "platform/display.h"
#include "platform/forms.h"
#include "platform/gl.h"
#include "platform/windows.h"
#include "support/xserver.h"
#include "viewer/GLdeklarace.h"

namespace tourtest {

using namespace scenetest;

namespace {

constexpr GLbitfield kColourAndDepth = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;

Matrix ReadMatrix(GLenum which) {
    Matrix m(16);
    glGetDoublev(which, m.data());
    return m;
}

// The allowed error is 1e-5 plus 1e-5 of the expected value, e.g. 2e-5 when b is 1.
bool Near(const Matrix& a, const Matrix& b) {
    for (int i = 0; i < 16; ++i)
        if (std::abs(a[i] - b[i]) > 1e-5 + 1e-5 * std::abs(b[i])) return false;
    return true;
}

// True when replaying list 1 sends any polygon, that is when it holds the sphere and not the bare clear.
// Under an orthographic view wide enough for the whole sphere, so that nothing is clipped away.
bool ListOneDrawsPolygons() {
    // One polygon of the sphere fills or overflows this small buffer, and either gives a non-zero
    // result.
    std::vector<GLfloat> buffer(64);
    // -1: the buffer overflowed, which takes polygons too.
    return RunInFeedback(GL_3D, buffer, [] { glCallList(1); }) != 0;
}

// The colour at the centre of the drawing surface as the screen shows it, read by another client.
Rgb ScreenCentre() {
    // One connection serves every call; glFinish and XSync first push the frame to the server, so
    // the read sees what the screen shows.
    static testsupport::OtherClient other;
    glFinish();
    XSync(platform::Dpy(), False);
    Form1Window& viewer = Viewer();
    const int x = static_cast<int>(viewer.Picture1.ScaleWidth()) / 2;
    const int y = static_cast<int>(viewer.Picture1.ScaleHeight()) / 2;
    XImage* image = XGetImage(other.dpy(), static_cast<Window>(viewer.Picture1.hWnd()), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return Rgb{1, 2, 3};
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Red, green and blue are taken from bits 16, 8 and 0 of the pixel.
    return Rgb{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
               static_cast<std::uint8_t>(pixel)};
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Drawn& d) {
    const char* mode = d.mode == GL_MODELVIEW ? "model-view" : d.mode == GL_PROJECTION ? "projection" : "texture";
    return out << "{shown " << d.shown << ", list rebuilt " << d.rebuilt << ", projection set " << d.projected
               << ", view loaded " << d.viewLoaded << ", " << mode << " matrix selected}";
}

Drawn Observe(const std::function<void()>& step) {
    Form1Window& viewer = Viewer();
    glClearColor(0, 0, 0, 1);
    glClear(kColourAndDepth);
    // The black frame is swapped to the screen first, so a non-black centre afterwards must come
    // from the step.
    platform::SwapBuffers(viewer.Picture1.hDC());
    glNewList(1, GL_COMPILE);
    glClear(kColourAndDepth);
    glEndList();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    // A replay of the bare list clears the screen to magenta, which makes shown true.
    glClearColor(1, 0, 1, 1);  // a replay of the bare list shows this

    step();

    // Black again so later clears in the test do not inherit the marker.
    glClearColor(0, 0, 0, 1);
    Drawn drawn;
    glGetIntegerv(GL_MATRIX_MODE, &drawn.mode);
    const ViewState& view = viewer.View;
    const float w = viewer.Picture1.ScaleWidth(), h = viewer.Picture1.ScaleHeight();
    // Expected projection: the perspective for the view's field of view and the picture's aspect,
    // near 1 and far 100000, times the look-at from eye point to target.
    drawn.projected = Near(ReadMatrix(GL_PROJECTION_MATRIX),
                           Multiply(Perspective(view.FieldOfView, static_cast<double>(w) / h, 1, 100000),
                                    LookAt(view.EyePoint, view.TargetPoint)));
    drawn.viewLoaded = Near(ReadMatrix(GL_MODELVIEW_MATRIX),
                            Multiply(Multiply(Multiply(Rotation(view.Pitch, 1, 0, 0), Rotation(view.Yaw, 0, 1, 0)),
                                              Rotation(view.Roll, 0, 0, 1)),
                                     Scaling(view.SphereScale)));
    drawn.rebuilt = ListOneDrawsPolygons();
    drawn.shown = ScreenCentre() != Rgb{0, 0, 0};
    glMatrixMode(static_cast<GLenum>(drawn.mode));
    return drawn;
}

int CursorCount() {
    // ShowCursor returns the counter after its change, so showing once and subtracting 1 gives the
    // old value (0 shows as 1, giving 0); hiding again restores it.
    const int count = platform::ShowCursor(platform::TRUE) - 1;
    platform::ShowCursor(platform::FALSE);
    return count;
}

EndRecorder::EndRecorder() {
    // While this lives, End throws ProgramEnded, which the test can catch instead of the process
    // ending.
    platform::SetEndHandler([] { throw ProgramEnded{}; });
}

EndRecorder::~EndRecorder() {
    // Afterwards an unexpected End records a failure and throws, stopping the test without ending
    // the process.
    platform::SetEndHandler([] {
        ADD_FAILURE() << "the program ended";
        throw std::logic_error("End");
    });
}

void TourTest::SetUp() {
    // The function-local static creates the viewer and loads the pattern texture once per process,
    // before the first test.
    static const bool ready = [] {
        Viewer();
        UsePatternTexture();
        return true;
    }();
    (void)ready;
    Form1Window& viewer = Viewer();
    viewer.Timer1.SetEnabled(false);
    viewer.Timer2.SetEnabled(false);
    viewer.View = InitialView();
    viewer.Picture1.SetFocus();
    Settle();
    // The viewer must be the active window before any test starts; FirstActiveWindow is then set
    // to it.
    ASSERT_EQ(platform::GetActiveWindow(), viewer.hWnd());
    GLdeklarace::FirstActiveWindow = viewer.hWnd();
}

void TourTest::TearDown() {
    Form1Window& viewer = Viewer();
    viewer.Timer1.SetEnabled(false);
    viewer.Timer2.SetEnabled(false);
    glClearColor(0, 0, 0, 1);
    viewer.View = InitialView();
    // Redraws with the initial view through otoc, Pohled and Picture1_Paint, so the next test
    // starts from the same screen.
    viewer.otoc();
    viewer.Pohled();
    viewer.Picture1_Paint();
    Settle();
}

}  // namespace tourtest
