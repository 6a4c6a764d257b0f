// What the key tests share: pressing a key on the shown viewer, putting the viewer back to its state
// after load, and seeing what a key redrew.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>

#include "support/viewer/viewer_fixture.h"

namespace keystest {

// Key codes as the platform hands them over.
constexpr std::int16_t F(int n) { return static_cast<std::int16_t>(111 + n); }
constexpr std::int16_t kEsc = 27, kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
constexpr std::int16_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
constexpr std::int16_t kShift = 16, kCtrl = 17, kLetterA = 65;

inline void Press(std::int16_t code) {
    std::int16_t key = code;
    scenetest::Viewer().key_isle(key);
    EXPECT_EQ(key, code) << "the key code is only read";
}

inline void FullRedraw() {
    Form1Window& form = scenetest::Viewer();
    form.otoc();
    form.Pohled();
    form.Picture1_Paint();
}

// OpenGL state the lighting presets touch, back to what the rendering set-up leaves (lighting off) and
// OpenGL's defaults for the rest.
inline void ResetLighting() {
    for (const GLenum capability :
         {GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_COLOR_MATERIAL, GL_NORMALIZE, GL_LINE_SMOOTH, GL_BLEND})
        glDisable(capability);
    const GLfloat black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_FLAT);
    glBlendFunc(GL_ONE, GL_ZERO);
    glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
    glLineWidth(1);
}

// The viewer as it stands after load: view, hidden key card, lighting off; then a full redraw.
inline void ResetViewer() {
    Form1Window& form = scenetest::Viewer();
    const ViewState& initial = scenetest::InitialView();
    form.View.FieldOfView = initial.FieldOfView;
    form.View.SphereScale = initial.SphereScale;
    form.View.Pitch = initial.Pitch;
    form.View.Yaw = initial.Yaw;
    form.View.TourCounter = 0;
    form.Picture2.SetVisible(false);
    ResetLighting();
    FullRedraw();
}

// What a key redrew, seen from OpenGL: whether display list 1 was built anew (a full repaint) and which
// matrices were loaded (model-view: otoc or the quick redraw; projection: Pohled).
struct Redrawn {
    bool list = false;
    bool modelView = false;
    bool projection = false;
    bool operator==(const Redrawn&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Redrawn& r) {
    return out << "{list " << r.list << ", model-view " << r.modelView << ", projection " << r.projection << "}";
}
constexpr Redrawn kNoRedraw{false, false, false};
constexpr Redrawn kQuickRedraw{false, true, false};
constexpr Redrawn kFullRedraw{true, true, true};  // also what the lighting presets' otoc and Pohled do

inline bool IsIdentity(GLenum matrix) {
    GLdouble m[16];
    glGetDoublev(matrix, m);
    for (int i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.0 : 0.0)) return false;
    return true;
}

// Drops list 1 and loads identity into both matrices, runs the action and reports what it rebuilt and
// loaded; then redraws in full so that the next step finds the scene whole again.
inline Redrawn Observe(const std::function<void()>& action) {
    glDeleteLists(1, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    action();
    const Redrawn seen{glIsList(1) == GL_TRUE, !IsIdentity(GL_MODELVIEW_MATRIX), !IsIdentity(GL_PROJECTION_MATRIX)};
    FullRedraw();
    return seen;
}

}  // namespace keystest
