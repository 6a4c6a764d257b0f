// The scene: the textured sphere held in display list 1, the view's matrices, and the two ways a frame
// reaches the screen (the full repaint that rebuilds the list, and the quick redraw that replays it).
//
// OpenGL reports its failures in its error flag, which nothing reads, and its calls do nothing while no
// rendering context is current, so only the platform statements here can raise.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/gl.h"
#include "viewer/Form1.h"

namespace {

constexpr double kPi = 3.14159265358979;  // the value of pi the sphere is built with
constexpr double kSegments = 64;          // columns per turn of longitude; latitude bands per full turn
constexpr double kRadius = 80;
constexpr double kSendFactor = 100;       // every coordinate goes to OpenGL this many times larger
constexpr GLuint kSceneList = 1;          // the one display list, under a fixed name
constexpr GLbitfield kClearColourAndDepth = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
static_assert(kClearColourAndDepth == 16640);
constexpr GLdouble kNearPlane = 1;
constexpr GLdouble kFarPlane = 100000;

struct Vec3d {
    double x, y, z;
};
constexpr Vec3d kCentre{0, 0, 0};

// One vertex of the sphere: texture coordinates, then the point at the given latitude and longitude.
// Everything is double until it is passed; OpenGL takes singles.
void SendSphereVertex(double s, double t, double latitude, double longitude) {
    const Vec3d e{std::cos(latitude) * std::cos(longitude), std::sin(latitude),
                  std::cos(latitude) * std::sin(longitude)};
    const Vec3d p{kCentre.x + kRadius * e.x, kCentre.y + kRadius * e.y, kCentre.z + kRadius * e.z};
    glTexCoord2f(static_cast<GLfloat>(s), static_cast<GLfloat>(t));
    glVertex3f(static_cast<GLfloat>(kSendFactor * p.x), static_cast<GLfloat>(kSendFactor * p.y),
               static_cast<GLfloat>(kSendFactor * p.z));
}

// The model-view matrix of the view: a sphere point is scaled, then turned about Z, Y and last X.
void LoadViewMatrix(const ViewState& view) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(view.Pitch, 1, 0, 0);
    glRotatef(view.Yaw, 0, 1, 0);
    glRotatef(view.Roll, 0, 0, 1);
    glScalef(view.SphereScale, view.SphereScale, view.SphereScale);
}

}  // namespace

// The sphere as 32 quad strips from the lower pole to the upper one. Texture coordinate s follows the
// longitude (0 and 1 meet on the +X side), t the latitude (0 at the lower pole).
void Form1Window::Objekt() {
    const double fullTurn = 2 * kPi;
    const double quarterTurn = kPi / 2;
    const double lastStrip = kSegments / 2 - fullTurn / kSegments;  // just over 31.9: strips 0 to 31
    for (double j = 0; j <= lastStrip; ++j) {
        const double lower = (j * fullTurn) / kSegments - quarterTurn;
        const double upper = ((j + 1) * fullTurn) / kSegments - quarterTurn;
        glBegin(GL_QUAD_STRIP);
        glColor3f(1, 1, 1);
        for (double i = 0; i <= kSegments; ++i) {
            const double longitude = (i * fullTurn) / kSegments;
            const double s = i / kSegments;
            SendSphereVertex(s, (2 * (j + 1)) / kSegments, upper, longitude);
            SendSphereVertex(s, (2 * j) / kSegments, lower, longitude);
        }
        glEnd();
    }
}

// The full repaint: records the clear and the sphere into list 1 while drawing them, then shows the frame.
// It draws under the matrices as they stand.
void Form1Window::Picture1_Paint() {
    glNewList(kSceneList, GL_COMPILE_AND_EXECUTE);
    glClear(kClearColourAndDepth);
    Objekt();
    glEndList();
    platform::ResumeNext([&] { platform::SwapBuffers(Picture1.hDC()); });
}

void Form1Window::otoc() {
    LoadViewMatrix(View);
    Picture1_Paint();
}

void Form1Window::Pohled() {
    const float width = Picture1.ScaleWidth();
    const float height = Picture1.ScaleHeight();
    glViewport(0, 0, static_cast<GLsizei>(platform::RoundHalfEven(width)),
               static_cast<GLsizei>(platform::RoundHalfEven(height)));
    glMatrixMode(GL_PROJECTION);
    // A surface without height has no aspect. The viewport above is then empty, and the projection that
    // stood before is kept until a resize brings a real size.
    if (height == 0) return;
    glLoadIdentity();
    kamera();
}

// Perspective and look-at, both onto the current (projection) matrix: the eye stays in model-view space
// where the sphere's centre is the origin.
void Form1Window::kamera() {
    const float width = Picture1.ScaleWidth();
    const float height = Picture1.ScaleHeight();
    if (height == 0) return;  // no aspect; see Pohled
    const double aspect = static_cast<double>(width) / static_cast<double>(height);
    gluPerspective(static_cast<GLdouble>(View.FieldOfView), aspect, kNearPlane, kFarPlane);
    gluLookAt(View.EyePoint.x, View.EyePoint.y, View.EyePoint.z,
              View.TargetPoint.x, View.TargetPoint.y, View.TargetPoint.z,
              0, 1, 0);
}

// The quick redraw: replays the list as last built, computing no vertex. A failure passes to the caller.
void Form1Window::ReplayScene() {
    LoadViewMatrix(View);
    glCallList(kSceneList);
    platform::SwapBuffers(Picture1.hDC());
}
