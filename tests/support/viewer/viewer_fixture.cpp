/*
 * Shows one viewer window for the whole test program and supplies what tests check it against.
 * Viewer() builds the form once, with timers off and a private prefix, and keeps its first view;
 * the texture helpers swap the large panorama's data around LoadGLTextures. Settle and GrabSurface
 * flush OpenGL and X before the screen is read. NearestCell and ExpectedTexCoord map a pixel to a
 * pattern cell, and the matrix helpers rebuild fixed-function matrices in column order.
 */
#include "support/viewer/viewer_fixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "assets/assets.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "support/viewer/intercepted.h"
#include "support/xserver.h"
#include "viewer/Texture.h"

namespace scenetest {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 8000;  // the sphere's radius before the view's scale

// Thrown by the End handler, so a call to End unwinds out of the viewer's code.
struct EndCalled {};

ViewState initialView;

// Fractional part, also for negatives: -0.25 gives 0.75.
double Wrap01(double v) { return v - std::floor(v); }

}  // namespace

// s = 0.97 gives floor(7.76 + 0.5) = 8, which the modulo sends to column 0 across the seam.
int PatternColumn(double s) { return static_cast<int>(std::floor(Wrap01(s) * kPatternColumns + 0.5)) % kPatternColumns; }

// t = 0.6 gives floor(2.4 + 0.5) = 2; t outside 0..1 is clamped to row 0 or 4.
int PatternRow(double t) {
    return std::clamp(static_cast<int>(std::floor(t * (kPatternRows - 1) + 0.5)), 0, kPatternRows - 1);
}

// Red depends on the column and green on the row, so each cell's colour is distinct, which
// NearestCell relies on.
Rgb PatternColour(int column, int row) {
    return Rgb{static_cast<std::uint8_t>(20 + 30 * column), static_cast<std::uint8_t>(30 + 45 * row),
               static_cast<std::uint8_t>(200 - 20 * column)};
}

std::vector<std::uint8_t> PatternFile() {
    const auto colour = [](int x, int y) {
        // Pixels are sampled at their centres; y counts from the bottom row, as Rows lays them
        // out.
        return PatternColour(PatternColumn((x + 0.5) / kPatternSize), PatternRow((y + 0.5) / kPatternSize));
    };
    return testbitmap::File({.width = kPatternSize, .height = kPatternSize},
                            testbitmap::Rows(kPatternSize, kPatternSize, colour));
}

Form1Window& Viewer() {
    // A function-local static initialiser, so this runs only on the first call.
    static Form1Window* shown = [] {
        static testsupport::TempDir prefix;
        setenv("TAVIRMO_PREFIX", prefix.path().c_str(), 1);
        if (!platform::OpenDisplay()) {
            ADD_FAILURE() << "no X display";
            std::abort();
        }
        platform::SetEndHandler([] { throw EndCalled{}; });
        Form1Window& form = Form1();
        form.Timer1.SetEnabled(false);  // no tour, no watch: the view changes only when a test changes it
        form.Timer2.SetEnabled(false);
        form.Show();
        // Pumps events until the surface's scale equals the screen's pixel size; the view is
        // recorded either way.
        const bool sized = testsupport::WaitFor([&] {
            platform::DoEvents();
            return form.Picture1.ScaleWidth() == static_cast<float>(platform::Screen.PixelWidth()) &&
                   form.Picture1.ScaleHeight() == static_cast<float>(platform::Screen.PixelHeight());
        });
        if (!sized) ADD_FAILURE() << "the viewer never covered the screen";
        initialView = form.View;
        return &form;
    }();
    return *shown;
}

const ViewState& InitialView() {
    Viewer();
    return initialView;
}

bool LoadTextureOf(const std::vector<std::uint8_t>& bitmapFile) {
    Form1Window& viewer = Viewer();
    viewer.Foto_Buyuk.SetPictureData(bitmapFile);
    const bool result = viewer.LoadGLTextures();
    // Restored whatever LoadGLTextures returned, so the test picture never stays in place.
    viewer.Foto_Buyuk.SetPictureData(assets::PanoramaLarge());
    return result;
}

bool LoadTextureFromAlteredFile(const std::vector<std::uint8_t>& bytes) {
    // Its destructor clears the replacement when this function returns.
    const testsupport::ReplacedOnceSaved altered(Texture::ScratchBitmap, bytes);
    return Viewer().LoadGLTextures();
}

void UsePatternTexture() {
    static const std::vector<std::uint8_t> pattern = PatternFile();
    LoadTextureOf(pattern);
    Viewer().Foto_Orta_Mesaj.SetVisible(false);
    Viewer().Foto_Dusuk_Mesaj.SetVisible(false);
    Settle();
}

// The first XSync gets pending requests processed and their events queued, DoEvents handles them,
// and the second XSync flushes what handling sent.
void Settle() {
    glFinish();
    XSync(platform::Dpy(), False);
    platform::DoEvents();
    XSync(platform::Dpy(), False);
}

SmallSurface::SmallSurface()
    : width_(Viewer().Picture1.Width()), height_(Viewer().Picture1.Height()) {
    Viewer().Picture1.Move(0, 0, 64, 48);
    Settle();
}

SmallSurface::~SmallSurface() {
    Viewer().Picture1.Move(0, 0, width_, height_);
    Settle();
}

int RunInFeedback(unsigned feedbackType, std::vector<float>& buffer, const std::function<void()>& draw) {
    // These bits save the viewport and the matrix mode, which glPopAttrib restores after the
    // matrices are popped.
    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glViewport(0, 0, kFeedbackViewport, kFeedbackViewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-kFeedbackHalfExtent, kFeedbackHalfExtent, -kFeedbackHalfExtent, kFeedbackHalfExtent,
            -kFeedbackHalfExtent, kFeedbackHalfExtent);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), feedbackType, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Returning to GL_RENDER ends the pass and yields the count of floats written.
    const GLint used = glRenderMode(GL_RENDER);

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    return used;
}

Frame GrabSurface() {
    // Flushed first so the second connection sees the finished frame.
    glFinish();
    XSync(platform::Dpy(), False);
    testsupport::OtherClient other;
    const Window window = static_cast<Window>(Viewer().Picture1.hWnd());
    XWindowAttributes attributes{};
    XGetWindowAttributes(other.dpy(), window, &attributes);
    Frame frame;
    XImage* image = XGetImage(other.dpy(), window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // A failed grab yields an empty frame, width and height 0.
    if (!image) return frame;
    // Mask 0xF800 becomes 0x1F after 11 shifts, so field 31 gives 255; a zero mask gives 0.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<std::uint8_t>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    frame.width = attributes.width;
    frame.height = attributes.height;
    frame.pixels.reserve(static_cast<std::size_t>(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            frame.pixels.push_back(
                Rgb{channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return frame;
}

std::pair<int, int> NearestCell(Rgb colour, int* colourDistance) {
    // Manhattan distance over the 40 cells, at most 765, so some cell is always chosen; ties keep
    // the first found.
    std::pair<int, int> best{-1, -1};
    int bestDistance = 1 << 30;
    for (int c = 0; c < kPatternColumns; ++c) {
        for (int r = 0; r < kPatternRows; ++r) {
            const Rgb p = PatternColour(c, r);
            const int d = std::abs(p.r - colour.r) + std::abs(p.g - colour.g) + std::abs(p.b - colour.b);
            if (d < bestDistance) {
                bestDistance = d;
                best = {c, r};
            }
        }
    }
    if (colourDistance) *colourDistance = bestDistance;
    return best;
}

namespace {

struct V3 {
    double x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(double k, V3 a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Normal(V3 a) { return (1 / std::sqrt(Dot(a, a))) * a; }

// Turning by an angle about an axis, as glRotate does it: counter-clockwise looking down the axis.
V3 TurnX(V3 v, double deg) {
    const double a = deg * kPi / 180, c = std::cos(a), s = std::sin(a);
    return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}
V3 TurnY(V3 v, double deg) {
    const double a = deg * kPi / 180, c = std::cos(a), s = std::sin(a);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}
V3 TurnZ(V3 v, double deg) {
    const double a = deg * kPi / 180, c = std::cos(a), s = std::sin(a);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

}  // namespace

// With FieldOfView 90, tanHalf is 1 and the window centre gives ndcX = ndcY = 0, a ray straight
// along forward.
std::pair<double, double> ExpectedTexCoord(const ViewState& view, int w, int h, double x, double y) {
    // The ray through the point, in the camera's frame and then in the space where the sphere's centre is
    // the origin (after the model-view matrix).
    const double tanHalf = std::tan(view.FieldOfView * kPi / 360);
    const double aspect = static_cast<double>(w) / h;
    const double ndcX = x / w * 2 - 1;
    const double ndcY = 1 - y / h * 2;
    const V3 eye{view.EyePoint.x, view.EyePoint.y, view.EyePoint.z};
    const V3 forward = Normal(V3{view.TargetPoint.x, view.TargetPoint.y, view.TargetPoint.z} - eye);
    const V3 side = Normal(Cross(forward, V3{0, 1, 0}));
    const V3 up = Cross(side, forward);
    const V3 d = (ndcX * tanHalf * aspect) * side + (ndcY * tanHalf) * up + forward;
    // Where it leaves the sphere (the eye is inside).
    const double radius = kRadius * view.SphereScale;
    const double a = Dot(d, d), b = 2 * Dot(eye, d), c = Dot(eye, eye) - radius * radius;
    // The eye is inside, so c < 0, the root exceeds |b|, and the + root is the positive distance
    // ahead.
    const double u = (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a);
    V3 p = eye + u * d;
    // Back through the view's rotations: the sphere is turned about Z, then Y, then X.
    p = TurnZ(TurnY(TurnX(p, -view.Pitch), -view.Yaw), -view.Roll);
    // The layout: longitude from +X towards +Z, latitude from the lower pole.
    const double longitude = std::atan2(p.z, p.x);
    // The clamp keeps rounding just past 1 from reaching asin.
    const double latitude = std::asin(std::clamp(p.y / std::sqrt(Dot(p, p)), -1.0, 1.0));
    // A point on -Z has longitude -pi/2, giving -0.25 wrapped to 0.75; t is 0 at the lower pole
    // and 0.5 at the equator.
    return {Wrap01(longitude / (2 * kPi)), latitude / kPi + 0.5};
}

// Sums a's row times b's column, so the result is a times b, applying b to a vector first.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix m(16, 0.0);
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) m[col * 4 + row] += a[k * 4 + row] * b[col * 4 + k];
    return m;
}

// The axis-angle rotation glRotate uses, its rows transposed into column order.
Matrix Rotation(double degrees, double x, double y, double z) {
    const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    // Rows of the rotation, written out, then stored by columns.
    const double r[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                            {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                            {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    Matrix m(16, 0.0);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m[col * 4 + row] = r[row][col];
    m[15] = 1;
    return m;
}

Matrix Scaling(double s) {
    Matrix m(16, 0.0);
    m[0] = m[5] = m[10] = s;
    m[15] = 1;
    return m;
}

// As gluPerspective: f is the cotangent of half the field of view, and m[11] = -1 puts -z into w.
Matrix Perspective(double fovyDegrees, double aspect, double zNear, double zFar) {
    const double f = 1 / std::tan(fovyDegrees * kPi / 360);
    Matrix m(16, 0.0);
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1;
    m[14] = 2 * zFar * zNear / (zNear - zFar);
    return m;
}

// As gluLookAt with up +Y: rows are side, up and the reversed view direction, and -Dot(row, eye)
// moves the eye to the origin.
Matrix LookAt(const Point3f& eyePoint, const Point3f& target) {
    const V3 eye{eyePoint.x, eyePoint.y, eyePoint.z};
    const V3 f = Normal(V3{target.x, target.y, target.z} - eye);
    const V3 s = Normal(Cross(f, V3{0, 1, 0}));
    const V3 u = Cross(s, f);
    Matrix m(16, 0.0);
    const V3 rows[3] = {s, u, -1 * f};
    for (int row = 0; row < 3; ++row) {
        m[0 * 4 + row] = rows[row].x;
        m[1 * 4 + row] = rows[row].y;
        m[2 * 4 + row] = rows[row].z;
        m[3 * 4 + row] = -Dot(rows[row], eye);
    }
    m[15] = 1;
    return m;
}

// Printed row by row from column-ordered storage, so it reads as the matrix is written.
std::string Describe(const Matrix& m) {
    std::ostringstream out;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) out << m[col * 4 + row] << (col < 3 ? " " : "\n");
    }
    return out.str();
}

}  // namespace scenetest
