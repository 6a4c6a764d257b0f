// The viewer window shown once for the whole test program, on the real X server and the real renderer,
// and what the tests need around it: a test pattern for the panorama, the frame as the screen shows it,
// and the view's expected geometry computed here from the sphere's layout alone.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/viewer/bitmap_bytes.h"
#include "viewer/Form1.h"

namespace scenetest {

using testbitmap::Rgb;

// The test panorama: 8 columns of colour centred on s = 0, 1/8, ... 7/8 (the first wraps over the seam)
// and 5 rows centred on t = 0, 1/4, ... 1.
constexpr int kPatternColumns = 8;
constexpr int kPatternRows = 5;
constexpr int kPatternSize = 512;
int PatternColumn(double s);
int PatternRow(double t);
Rgb PatternColour(int column, int row);
// The pattern as a 24-bit bitmap file, bottom row (t near 0) first.
std::vector<std::uint8_t> PatternFile();

// The viewer: shown with its timers stopped, its scratch folder in a private prefix, End turned into a
// test failure. The first call shows it; the view it had then is kept as InitialView().
Form1Window& Viewer();
const ViewState& InitialView();

// Runs LoadGLTextures with this picture (a 24-bit bitmap file) in the place of the large panorama, which
// comes back afterwards: the picture is saved to the scratch bitmap, read back and uploaded.
bool LoadTextureOf(const std::vector<std::uint8_t>& bitmapFile);
// Runs LoadGLTextures with the scratch bitmap's content replaced by these bytes as soon as it is saved.
bool LoadTextureFromAlteredFile(const std::vector<std::uint8_t>& bytes);
// Loads the pattern as the texture and hides the quality notices, which would cover the frame's centre.
void UsePatternTexture();

// Handles what waits in the message loop and lets the X server catch up.
void Settle();

// While one lives, the viewer's drawing surface is a few pixels small, so that the frames of a test that
// draws thousands of them to reach a state cost little; its size comes back however the test ends.
class SmallSurface {
public:
    SmallSurface();
    ~SmallSurface();
    SmallSurface(const SmallSurface&) = delete;
    SmallSurface& operator=(const SmallSurface&) = delete;

private:
    float width_, height_;
};

// What the screen shows of the drawing surface, read by a second X client.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // rows from the top
    Rgb At(int x, int yFromTop) const { return pixels[static_cast<std::size_t>(yFromTop) * width + x]; }
};
Frame GrabSurface();

// Runs draw in OpenGL's feedback mode under an orthographic view of +-kFeedbackHalfExtent units in x, y and
// z (the whole sphere at any scale up to 1.1) on a kFeedbackViewport-pixel square viewport, with the
// model-view matrix at identity; everything is put back afterwards. Returns what glRenderMode reported:
// the floats written, or -1 when the buffer overflowed.
constexpr double kFeedbackHalfExtent = 9000;
constexpr int kFeedbackViewport = 1800;
int RunInFeedback(unsigned feedbackType, std::vector<float>& buffer, const std::function<void()>& draw);

// The pattern cell whose colour is nearest; colourDistance receives how far it was.
std::pair<int, int> NearestCell(Rgb colour, int* colourDistance = nullptr);

// The texture coordinates (s, t) that the sphere's layout puts under the window point (x from the left,
// y from the top, in pixels) of a w x h surface: the ray from the eye (EyePoint, looking at TargetPoint
// with +Y up) meets the sphere of radius 8000 x SphereScale, and the point found there is turned back
// by the view's rotations to longitude and latitude. Independent of the code under test.
std::pair<double, double> ExpectedTexCoord(const ViewState& view, int w, int h, double x, double y);

// 4 x 4 matrices in OpenGL's column order.
using Matrix = std::vector<double>;
Matrix Multiply(const Matrix& a, const Matrix& b);
Matrix Rotation(double degrees, double x, double y, double z);  // about a unit axis
Matrix Scaling(double s);
Matrix Perspective(double fovyDegrees, double aspect, double zNear, double zFar);
Matrix LookAt(const Point3f& eye, const Point3f& target);
std::string Describe(const Matrix& m);

}  // namespace scenetest
