// The sphere, the view's matrices and the frames they put on the screen, on the real renderer.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/xlib.h"
#include "support/viewer/viewer_fixture.h"

namespace {

using namespace scenetest;

constexpr double kPi = 3.141592653589793;

// --- the sphere, captured as OpenGL draws it ------------------------------------------------------

struct CapturedVertex {
    double x, y, z;   // model coordinates
    // Colour and texture coordinates as the feedback buffer reports them; vertexAt has already
    // divided s and t by q, so they compare directly with the exact grid values built below.
    float r, g, b, a;
    float s, t;
};
using Polygon = std::vector<CapturedVertex>;

// Runs Objekt in feedback mode under an orthographic view of +-9000 units that leaves every model
// point inside the view volume, and turns the window coordinates back into model coordinates.
std::vector<Polygon> CaptureSphere() {
    constexpr double kHalfExtent = kFeedbackHalfExtent;
    constexpr int kViewport = kFeedbackViewport;
    // The buffer holds 1 << 20 floats. If the count that comes back is not positive, the EXPECT
    // below fails and the parsing loop does not run at all.
    std::vector<GLfloat> buffer(1 << 20);
    const GLint used = RunInFeedback(GL_3D_COLOR_TEXTURE, buffer, [] { Viewer().Objekt(); });

    EXPECT_GT(used, 0) << "feedback buffer overflowed or nothing was drawn";
    // GL_3D_COLOR_TEXTURE gives each vertex 3 window coordinates, 4 colour values and 4 texture
    // coordinates, 11 floats in all.
    constexpr int kFloatsPerVertex = 3 + 4 + 4;
    const auto vertexAt = [&](GLint i) {
        const GLfloat* v = &buffer[static_cast<std::size_t>(i)];
        // Maps window coordinates in 0..kViewport linearly onto -kHalfExtent..+kHalfExtent, so
        // half the viewport gives 0. Depth 0..1 becomes -1..1 and is negated, so depth 0 gives
        // +kHalfExtent and depth 1 gives -kHalfExtent.
        return CapturedVertex{v[0] / kViewport * 2 * kHalfExtent - kHalfExtent,
                              v[1] / kViewport * 2 * kHalfExtent - kHalfExtent,
                              -(2.0 * v[2] - 1) * kHalfExtent,
                              v[3], v[4], v[5], v[6], v[7] / v[10], v[8] / v[10]};
    };
    std::vector<Polygon> polygons;
    // Each record is one token followed by its data; i advances past both, so the loop ends
    // exactly at used.
    for (GLint i = 0; i < used;) {
        const auto token = static_cast<GLint>(buffer[static_cast<std::size_t>(i++)]);
        GLint count = 0;
        switch (token) {
            // A polygon token is followed by its vertex count, which is read before the vertices.
            case GL_POLYGON_TOKEN: count = static_cast<GLint>(buffer[static_cast<std::size_t>(i++)]); break;
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN: count = 2; break;
            case GL_POINT_TOKEN:
            case GL_BITMAP_TOKEN:
            case GL_DRAW_PIXEL_TOKEN:
            case GL_COPY_PIXEL_TOKEN: count = 1; break;
            // A pass-through token carries a single float, which is skipped.
            case GL_PASS_THROUGH_TOKEN: ++i; continue;
            // After an unknown token the record length is unknown, so parsing stops rather than
            // read misaligned data.
            default: ADD_FAILURE() << "unknown feedback token " << token; return polygons;
        }
        Polygon p;
        // Vertices are consumed even for tokens that are not polygons, so i stays aligned for the
        // next record.
        for (GLint k = 0; k < count; ++k, i += kFloatsPerVertex) p.push_back(vertexAt(i));
        if (token == GL_POLYGON_TOKEN) polygons.push_back(std::move(p));
        else ADD_FAILURE() << "the sphere sent something other than polygons (token " << token << ")";
    }
    return polygons;
}

// Where the layout puts a pair of texture coordinates: longitude 2 pi s from +X towards +Z, latitude
// from the lower pole (t = 0) to the upper one (t = 1), radius 80 sent 100 times larger.
void LayoutPoint(double s, double t, double& x, double& y, double& z) {
    // Example: s = 3/4, t = 1/2 gives longitude 3 pi / 2 and latitude 0, hence (0, 0, -8000). At t
    // = 0 or t = 1 the cosine of the latitude is 0, so every s collapses onto the same pole point.
    const double longitude = 2 * kPi * s, latitude = kPi * t - kPi / 2;
    x = 8000 * std::cos(latitude) * std::cos(longitude);
    y = 8000 * std::sin(latitude);
    z = 8000 * std::cos(latitude) * std::sin(longitude);
}

TEST(Sphere, ThirtyTwoStripsOfSixtyFourQuadsFromPoleToPole) {
    Viewer();
    const std::vector<Polygon> polygons = CaptureSphere();
    ASSERT_FALSE(polygons.empty());

    // However the renderer splits the quads, n - 2 triangles per polygon add up to two per quad.
    std::map<int, int> trianglesPerBand;
    int triangles = 0;
    for (const Polygon& p : polygons) {
        // Both start outside 0..1, so the first vertex's t replaces them.
        float low = 2, high = -1;
        for (const CapturedVertex& v : p) {
            low = std::min(low, v.t);
            high = std::max(high, v.t);
        }
        // lround absorbs float error: a lowest t of 0.0937499 gives band 3 rather than 2.
        const int band = static_cast<int>(std::lround(low * 32));
        EXPECT_FLOAT_EQ(high - low, 1.0f / 32) << "a polygon spans more or less than one strip";
        // An n-gon counts as n - 2 triangles, so a quad sent whole and a quad sent as two
        // triangles both add 2.
        trianglesPerBand[band] += static_cast<int>(p.size()) - 2;
        triangles += static_cast<int>(p.size()) - 2;
    }
    // 32 strips times 64 quads times 2 triangles is 4096.
    EXPECT_EQ(triangles, 32 * 64 * 2);
    ASSERT_EQ(trianglesPerBand.size(), 32u);
    EXPECT_EQ(trianglesPerBand.begin()->first, 0);
    // Band indices 0..31 with exactly 32 entries leave no room for a gap or an extra strip.
    EXPECT_EQ(trianglesPerBand.rbegin()->first, 31) << "no strip beyond the upper pole";
    for (const auto& [band, count] : trianglesPerBand) EXPECT_EQ(count, 128) << "strip " << band;
}

TEST(Sphere, EveryVertexLiesWhereItsTextureCoordinatesSay) {
    Viewer();
    const std::vector<Polygon> polygons = CaptureSphere();
    ASSERT_FALSE(polygons.empty());

    std::set<std::pair<float, float>> coordinates;
    std::map<float, std::vector<CapturedVertex>> seamVertices;  // by t: those with s = 0 and s = 1
    int wrong = 0;
    for (const Polygon& p : polygons) {
        for (const CapturedVertex& v : p) {
            coordinates.insert({v.s, v.t});
            // Every vertex is sent in opaque white.
            EXPECT_TRUE(v.r == 1 && v.g == 1 && v.b == 1 && v.a == 1) << "colour " << v.r << "," << v.g << "," << v.b;
            double x, y, z;
            LayoutPoint(v.s, v.t, x, y, z);
            // The tolerance is 0.05 units on a radius of 8000.
            if (std::abs(v.x - x) > 0.05 || std::abs(v.y - y) > 0.05 || std::abs(v.z - z) > 0.05) {
                // Only the first five mismatches are reported, so a wholly wrong layout does not
                // flood the output.
                if (++wrong <= 5) {
                    ADD_FAILURE() << "vertex at s=" << v.s << " t=" << v.t << " is (" << v.x << ", " << v.y << ", "
                                  << v.z << "), the layout says (" << x << ", " << y << ", " << z << ")";
                }
            }
            // Collects the vertices of the first and last columns, keyed by t, for the seam check
            // below.
            if (v.s == 0 || v.s == 1) seamVertices[v.t].push_back(v);
            // Pole vertices must sit on the Y axis at -8000 or +8000 whatever their s.
            if (v.t == 0 || v.t == 1) {
                EXPECT_NEAR(v.x, 0, 0.05);
                EXPECT_NEAR(v.y, v.t == 0 ? -8000 : 8000, 0.05);
                EXPECT_NEAR(v.z, 0, 0.05);
            }
        }
    }
    EXPECT_EQ(wrong, 0);

    // 65 columns (s = i/64) by 33 rows (t = 2j/64), exactly.
    std::set<std::pair<float, float>> grid;
    // Builds 65 times 33 = 2145 pairs, cast to float so that set equality compares the same float
    // values that feedback returned.
    for (int i = 0; i <= 64; ++i)
        for (int j = 0; j <= 32; ++j) grid.insert({static_cast<float>(i / 64.0), static_cast<float>(2 * j / 64.0)});
    EXPECT_EQ(coordinates, grid);

    // The first and last columns lie on the same points.
    ASSERT_EQ(seamVertices.size(), 33u);
    // s = 0 and s = 1 give longitudes 0 and 2 pi, whose sine and cosine agree, so both columns of
    // one row must coincide within 0.01.
    for (const auto& [t, vertices] : seamVertices) {
        for (const CapturedVertex& v : vertices) {
            EXPECT_NEAR(v.x, vertices.front().x, 0.01) << "t=" << t;
            EXPECT_NEAR(v.y, vertices.front().y, 0.01) << "t=" << t;
            EXPECT_NEAR(v.z, vertices.front().z, 0.01) << "t=" << t;
        }
    }
}

TEST(Sphere, RepaintsKeepExactlyOneDisplayList) {
    Form1Window& viewer = Viewer();
    // Several repaints plus a fresh otoc and Pohled must keep reusing display list 1; any list
    // from 2 to 1999 means a repaint allocated a new one.
    for (int i = 0; i < 3; ++i) viewer.Picture1_Paint();
    viewer.otoc();
    viewer.Pohled();
    viewer.Picture1_Paint();
    EXPECT_TRUE(glIsList(1));
    for (GLuint list = 2; list < 2000; ++list) ASSERT_FALSE(glIsList(list)) << "list " << list;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// --- the matrices ----------------------------------------------------------------------------------

Matrix ReadMatrix(GLenum which) {
    // glGetDoublev writes the 16 values in OpenGL's column-major order.
    Matrix m(16);
    glGetDoublev(which, m.data());
    return m;
}

void ExpectMatrixNear(const Matrix& actual, const Matrix& expected) {
    bool close = true;
    // Mixes absolute and relative tolerance: an expected 100 allows a difference of 1e-5 + 1e-3.
    for (int i = 0; i < 16; ++i) close = close && std::abs(actual[i] - expected[i]) <= 1e-5 + 1e-5 * std::abs(expected[i]);
    EXPECT_TRUE(close) << "actual:\n" << Describe(actual) << "expected:\n" << Describe(expected);
}

struct Turn {
    float pitch, yaw, roll, scale;
};

class ViewTest : public ::testing::Test {
protected:
    // Puts the initial view back and reapplies both matrices, so a test that changed View leaves
    // the next test the same starting state.
    void TearDown() override {
        Viewer().View = InitialView();
        Viewer().otoc();
        Viewer().Pohled();
    }
};

using ModelView = ViewTest;

TEST_F(ModelView, OtocAndReplayLoadPitchYawRollThenScale) {
    Form1Window& viewer = Viewer();
    for (const Turn turn : {Turn{0, 0, 0, 0.6f}, Turn{30, 0, 0, 1}, Turn{0, -45, 0, 1}, Turn{0, 0, 20, 1},
                            Turn{12.5f, 200, -7, 0.00321f}, Turn{-80, 33.3f, 5, 9.99999f}}) {
        SCOPED_TRACE(::testing::Message() << "pitch " << turn.pitch << " yaw " << turn.yaw << " roll " << turn.roll
                                          << " scale " << turn.scale);
        viewer.View.Pitch = turn.pitch;
        viewer.View.Yaw = turn.yaw;
        viewer.View.Roll = turn.roll;
        viewer.View.SphereScale = turn.scale;
        // Pitch about X, then yaw about Y, then roll about Z, then scaling; the scaling acts on
        // vertices first.
        const Matrix expected =
            Multiply(Multiply(Multiply(Rotation(turn.pitch, 1, 0, 0), Rotation(turn.yaw, 0, 1, 0)),
                              Rotation(turn.roll, 0, 0, 1)),
                     Scaling(turn.scale));

        // Leaves the projection matrix current, so the check at 755 proves otoc selects the
        // model-view matrix itself.
        glMatrixMode(GL_PROJECTION);
        viewer.otoc();
        ExpectMatrixNear(ReadMatrix(GL_MODELVIEW_MATRIX), expected);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);

        // Model-view is reset to identity before the replay, so ReplayScene has to rebuild the
        // matrix itself rather than inherit it from otoc.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        viewer.ReplayScene();
        ExpectMatrixNear(ReadMatrix(GL_MODELVIEW_MATRIX), expected);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
    }
}

using Projection = ViewTest;

TEST_F(Projection, PohledSetsViewportPerspectiveAndLookAtForTheSurface) {
    Form1Window& viewer = Viewer();
    const float w = viewer.Picture1.ScaleWidth(), h = viewer.Picture1.ScaleHeight();
    ASSERT_GT(h, 0);
    for (const std::int32_t fov : {60, 100, 120}) {
        viewer.View.FieldOfView = fov;
        viewer.Pohled();
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        // The viewport spans the surface's ScaleWidth by ScaleHeight from the origin.
        EXPECT_EQ(viewport[2], static_cast<GLint>(w));
        EXPECT_EQ(viewport[3], static_cast<GLint>(h));
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_PROJECTION);
        // The look-at is folded into the projection matrix, leaving model-view to otoc's rotation
        // and scaling.
        ExpectMatrixNear(ReadMatrix(GL_PROJECTION_MATRIX),
                         Multiply(Perspective(fov, static_cast<double>(w) / h, 1, 100000),
                                  LookAt(viewer.View.EyePoint, viewer.View.TargetPoint)));
    }
    // The eye is read from the view, not assumed.
    viewer.View.EyePoint = Point3f{3, -4, 25};
    viewer.Pohled();
    ExpectMatrixNear(ReadMatrix(GL_PROJECTION_MATRIX),
                     Multiply(Perspective(viewer.View.FieldOfView, static_cast<double>(w) / h, 1, 100000),
                              LookAt(viewer.View.EyePoint, viewer.View.TargetPoint)));
}

TEST_F(Projection, ASurfaceWithoutHeightKeepsThePreviousProjection) {
    Form1Window& viewer = Viewer();
    viewer.Pohled();
    const Matrix before = ReadMatrix(GL_PROJECTION_MATRIX);
    const float height = viewer.Picture1.Height();
    // A height of 0 would make the aspect ratio w / h divide by zero. The viewport follows the
    // surface, but the projection matrix has to stay as it was.
    viewer.Picture1.SetHeight(0);
    ASSERT_EQ(viewer.Picture1.ScaleHeight(), 0);
    EXPECT_NO_THROW(viewer.Pohled());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], 0);
    EXPECT_EQ(ReadMatrix(GL_PROJECTION_MATRIX), before);
    EXPECT_NO_THROW(viewer.kamera());
    EXPECT_EQ(ReadMatrix(GL_PROJECTION_MATRIX), before);
    EXPECT_NO_THROW(viewer.Picture1_Paint());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Restores the surface height for the tests that follow.
    viewer.Picture1.SetHeight(height);
    Settle();
}

TEST_F(Projection, WithoutARenderingContextNothingIsDrawnAndNothingFails) {
    Form1Window& viewer = Viewer();
    viewer.otoc();
    const Matrix modelView = ReadMatrix(GL_MODELVIEW_MATRIX);
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable draw = glXGetCurrentDrawable(), read = glXGetCurrentReadDrawable();
    const GLXContext context = glXGetCurrentContext();
    ASSERT_TRUE(display && context);
    // Passing no drawables and a null context releases the current context, so any GL call that
    // follows has no context to act on.
    ASSERT_TRUE(glXMakeContextCurrent(display, 0, 0, nullptr));

    // A changed yaw and field of view would alter the matrices if any of these calls reached the
    // context.
    viewer.View.Yaw = 123;
    viewer.View.FieldOfView = 61;
    EXPECT_NO_THROW(viewer.Picture1_Paint());
    EXPECT_NO_THROW(viewer.otoc());
    EXPECT_NO_THROW(viewer.Pohled());
    EXPECT_NO_THROW(viewer.kamera());
    EXPECT_NO_THROW(viewer.ReplayScene());

    // Rebinds the saved context; its model-view must equal the matrix read before the context was
    // released.
    ASSERT_TRUE(glXMakeContextCurrent(display, draw, read, context));
    EXPECT_EQ(ReadMatrix(GL_MODELVIEW_MATRIX), modelView) << "a call without a context reached the context";
}

// --- frames on the screen ------------------------------------------------------------------------

using Frames = ViewTest;

// Replaying computes nothing: it shows whatever list 1 holds, and a full repaint builds the sphere again.
TEST_F(Frames, ReplayShowsListOneAsLastBuilt) {
    Form1Window& viewer = Viewer();
    UsePatternTexture();
    // Replaces list 1 with a bare clear. With a green clear colour, a green frame at the centre
    // and in the corner shows that replaying only calls list 1.
    glNewList(1, GL_COMPILE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEndList();
    glClearColor(0, 1, 0, 1);
    viewer.ReplayScene();
    Frame frame = GrabSurface();
    ASSERT_GT(frame.width, 0);
    EXPECT_EQ(frame.At(frame.width / 2, frame.height / 2), (Rgb{0, 255, 0}));
    EXPECT_EQ(frame.At(3, 3), (Rgb{0, 255, 0}));

    // A full paint rebuilds list 1 with the sphere, so the centre is no longer the clear colour.
    viewer.Picture1_Paint();
    viewer.ReplayScene();
    frame = GrabSurface();
    EXPECT_NE(frame.At(frame.width / 2, frame.height / 2), (Rgb{0, 255, 0}));
    // Resets the clear colour to black for the tests that follow.
    glClearColor(0, 0, 0, 1);
}

// Compares a grid of points of the frame with the texel that the layout and the camera put there,
// leaving out points within one strip or column of a border between two colours of the pattern.
void ExpectFrameShowsLayout(const ViewState& view) {
    Form1Window& viewer = Viewer();
    viewer.View = view;
    viewer.otoc();
    viewer.Pohled();
    viewer.Picture1_Paint();
    const Frame frame = GrabSurface();
    ASSERT_GT(frame.width, 0);
    int compared = 0, wrong = 0;
    // 16 by 12 sample points, each at the centre of its grid cell: with a width of 640, gx = 0
    // gives x = 20.
    constexpr int kAcross = 16, kDown = 12;
    for (int gy = 0; gy < kDown; ++gy) {
        for (int gx = 0; gx < kAcross; ++gx) {
            const int x = frame.width * (2 * gx + 1) / (2 * kAcross);
            const int y = frame.height * (2 * gy + 1) / (2 * kDown);
            const auto [s, t] = ExpectedTexCoord(view, frame.width, frame.height, x + 0.5, y + 0.5);
            // The fraction is the fractional part of the scaled coordinate plus 0.5, and min(f, 1
            // - f) is its distance to the nearest whole number. For example, 0.93 gives 0.07,
            // which is under 0.15, so the point is skipped; points with t below 0.06 or above 0.94
            // are skipped near the poles.
            const double columnFraction = s * kPatternColumns + 0.5 - std::floor(s * kPatternColumns + 0.5);
            const double rowFraction = t * (kPatternRows - 1) + 0.5 - std::floor(t * (kPatternRows - 1) + 0.5);
            if (std::min(columnFraction, 1 - columnFraction) < 0.15 || std::min(rowFraction, 1 - rowFraction) < 0.15 ||
                t < 0.06 || t > 0.94) {
                continue;
            }
            ++compared;
            int distance = 0;
            const auto cell = NearestCell(frame.At(x, y), &distance);
            const std::pair<int, int> expected{PatternColumn(s), PatternRow(t)};
            // A point fails if it shows the wrong cell or if its colour lies more than 24 from the
            // nearest cell colour.
            if (cell != expected || distance > 24) {
                if (++wrong <= 8) {
                    ADD_FAILURE() << "at (" << x << ", " << y << ") the layout puts s=" << s << " t=" << t << ", cell "
                                  << expected.first << "/" << expected.second << "; the frame shows cell "
                                  << cell.first << "/" << cell.second << " (colour distance " << distance << ")";
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // At least a third of the 192 points, more than 64, must remain after skipping, or the check
    // proves too little.
    EXPECT_GT(compared, kAcross * kDown / 3) << "too few points away from the pattern's borders";
}

TEST_F(Frames, TheFrameShowsThePanoramaWhereTheLayoutAndCameraPutIt) {
    UsePatternTexture();
    const ViewState initial = InitialView();
    // Pins the initial view's values, since the case list below starts from them.
    EXPECT_EQ(initial.Pitch, 0);
    EXPECT_EQ(initial.Yaw, 0);
    EXPECT_EQ(initial.Roll, 0);
    EXPECT_EQ(initial.SphereScale, 0.6f);
    EXPECT_EQ(initial.FieldOfView, 100);
    {
        SCOPED_TRACE("initial view");
        ExpectFrameShowsLayout(initial);
    }
    struct Case {
        float pitch, yaw, scale;
        std::int32_t fov;
    };
    // The cases span small and large scales and fields of view from 60 to 120, with yaws past 180
    // degrees.
    for (const Case c : {Case{0, 90, 0.6f, 100}, Case{25, -40, 0.6f, 60}, Case{-30, 200, 0.00321f, 120},
                         Case{10, 300, 9.99999f, 80}}) {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw << " scale " << c.scale
                                          << " fov " << c.fov);
        ViewState view = initial;
        view.Pitch = c.pitch;
        view.Yaw = c.yaw;
        view.SphereScale = c.scale;
        view.FieldOfView = c.fov;
        ExpectFrameShowsLayout(view);
    }
}

// Straight from the pixels: the initial view looks along -Z, which the layout puts at longitude 270
// degrees (s = 3/4) on the equator (t = 1/2); s grows to the right; a quarter turn of Yaw shows the
// part of the panorama a quarter further right.
TEST_F(Frames, InitialViewFacesThreeQuartersAndTurningYawMovesRight) {
    Form1Window& viewer = Viewer();
    UsePatternTexture();
    viewer.View = InitialView();
    viewer.otoc();
    viewer.Pohled();
    viewer.Picture1_Paint();
    Frame frame = GrabSurface();
    const int cx = frame.width / 2, cy = frame.height / 2;
    EXPECT_EQ(NearestCell(frame.At(cx, cy)), std::make_pair(6, 2));
    // Columns one to the right and one to the left of the centre show that s grows to the right,
    // not mirrored.
    EXPECT_EQ(NearestCell(frame.At(cx + frame.width / 4, cy)), std::make_pair(7, 2)) << "mirrored left to right";
    EXPECT_EQ(NearestCell(frame.At(cx - frame.width / 4, cy)), std::make_pair(5, 2)) << "mirrored left to right";

    // ReplayScene reloads the model-view from View, so no repaint is needed. Three quarters plus a
    // quarter gives s = 1, which wraps to the seam at s = 0, hence column 0.
    viewer.View.Yaw = 90;
    viewer.ReplayScene();
    frame = GrabSurface();
    EXPECT_EQ(NearestCell(frame.At(cx, cy)), std::make_pair(0, 2));
}

}  // namespace
