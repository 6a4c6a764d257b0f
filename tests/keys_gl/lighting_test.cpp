// The lighting presets F3 to F8, read back from OpenGL and seen in the frames they colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "keys_support.h"

namespace {

using namespace keystest;
using scenetest::Viewer;

using Colour = std::array<GLfloat, 4>;

class Lighting : public ::testing::Test {
protected:
    void SetUp() override { ResetViewer(); }
};

struct Preset {
    std::int16_t key;
    const char* name;
    Colour ambient, diffuse, specular;
};

// The colours each lit preset gives GL_LIGHT0. Where only some components are fixed (F7: red and green;
// F8: red of ambient and diffuse, red and green of specular), the rest are this program's: F7 is yellow
// and opaque, F8 adds no light of its own.
const Preset kLit[] = {
    {F(4), "F4 green", {0, 11, 0, 0}, {0, 100, 0, 0}, {0, 0, 0, 0}},
    {F(5), "F5 red", {11, 0, 0, 0}, {100, 0, 0, 0}, {0, 0, 0, 0}},
    {F(6), "F6 blue", {0, 0, 25, 5}, {0, 0, 100, 5}, {0, 0, 0, 5}},
    {F(7), "F7 yellow", {55, 255, 0, 1}, {1000, 1000, 0, 1}, {1000, 1000, 0, 1}},
    {F(8), "F8 dim", {0, 0, 0, 1}, {0, 0, 0, 1}, {0.8f, 0, 0, 1}},
};

Colour Light0(GLenum parameter) {
    Colour c{};
    glGetLightfv(GL_LIGHT0, parameter, c.data());
    return c;
}

bool Lit() { return glIsEnabled(GL_LIGHTING) && glIsEnabled(GL_LIGHT0) && glIsEnabled(GL_LIGHT1); }
bool Unlit() { return !glIsEnabled(GL_LIGHTING) && !glIsEnabled(GL_LIGHT0) && !glIsEnabled(GL_LIGHT1); }

void ExpectColours(const Preset& p) {
    EXPECT_EQ(Light0(GL_AMBIENT), p.ambient) << p.name;
    EXPECT_EQ(Light0(GL_DIFFUSE), p.diffuse) << p.name;
    EXPECT_EQ(Light0(GL_SPECULAR), p.specular) << p.name;
}

TEST_F(Lighting, EachPresetSetsItsCapabilitiesAndColoursAndRedraws) {
    for (const Preset& p : kLit) {
        ResetViewer();
        const Redrawn redrawn = Observe([&] { Press(p.key); });
        EXPECT_TRUE(Lit()) << p.name;
        ExpectColours(p);
        EXPECT_EQ(redrawn, kFullRedraw) << p.name;
        EXPECT_EQ(Viewer().View.TourCounter, 0);
    }
}

TEST_F(Lighting, NoPresetInheritsTheValuesOfAnEarlierKey) {
    // F6 leaves alpha 5 behind, F7 fills all four values with 1000, F8 blue 0.8: the next preset must
    // still see four zeros.
    for (const Preset& first : kLit) {
        for (const Preset& second : kLit) {
            SCOPED_TRACE(std::string(first.name) + " then " + second.name);
            ResetViewer();
            Press(first.key);
            Press(second.key);
            EXPECT_TRUE(Lit());
            ExpectColours(second);
        }
    }
}

TEST_F(Lighting, SamePresetTwiceGivesTheSameStateAndAnotherRedraw) {
    for (const Preset& p : kLit) {
        ResetViewer();
        Press(p.key);
        EXPECT_EQ(Observe([&] { Press(p.key); }), kFullRedraw) << p.name;
        ExpectColours(p);
    }
}

TEST_F(Lighting, F3SwitchesOffOnlyTheThreeCapabilities) {
    // Before any preset: nothing to switch off, the colours that stand are left alone, and it redraws.
    const Colour ambient{0.25f, 0.5f, 0.75f, 1}, diffuse{0.5f, 0.5f, 0.5f, 0.5f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient.data());
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse.data());
    EXPECT_EQ(Observe([] { Press(F(3)); }), kFullRedraw);
    EXPECT_TRUE(Unlit());
    EXPECT_EQ(Light0(GL_AMBIENT), ambient);
    EXPECT_EQ(Light0(GL_DIFFUSE), diffuse);

    // After a lit preset: its colours stay with GL_LIGHT0.
    for (const Preset& p : kLit) {
        ResetViewer();
        Press(p.key);
        Press(F(3));
        EXPECT_TRUE(Unlit()) << p.name;
        ExpectColours(p);
    }
}

TEST_F(Lighting, DimLightSetsItsFurtherStateWhichOutlivesEveryLaterPreset) {
    // Values other than the dim light's, so that each of its steps shows.
    glDisable(GL_TEXTURE_2D);
    glColorMaterial(GL_FRONT, GL_EMISSION);
    glMaterialf(GL_FRONT, GL_SHININESS, 5);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glShadeModel(GL_SMOOTH);
    glBlendFunc(GL_ONE, GL_ONE);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glLineWidth(3);

    const auto expectDimState = [](const std::string& after) {
        SCOPED_TRACE(after);
        EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
        EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GLint value[2] = {};
        glGetIntegerv(GL_COLOR_MATERIAL_FACE, value);
        EXPECT_EQ(value[0], GL_FRONT_AND_BACK);
        glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, value);
        EXPECT_EQ(value[0], GL_AMBIENT_AND_DIFFUSE);
        GLfloat shininess = 0;
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        EXPECT_EQ(shininess, 128.0f);
        glGetIntegerv(GL_POLYGON_MODE, value);
        EXPECT_EQ(value[0], GL_FILL) << "front";
        EXPECT_EQ(value[1], GL_LINE) << "back keeps its mode";
        glGetIntegerv(GL_SHADE_MODEL, value);
        EXPECT_EQ(value[0], GL_FLAT);
        glGetIntegerv(GL_BLEND_SRC, value);
        EXPECT_EQ(value[0], GL_SRC_ALPHA);
        glGetIntegerv(GL_BLEND_DST, value);
        EXPECT_EQ(value[0], GL_ONE_MINUS_SRC_ALPHA);
        glGetIntegerv(GL_LINE_SMOOTH_HINT, value);
        EXPECT_EQ(value[0], GL_DONT_CARE);
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, 0.5f);
    };

    Press(F(8));
    expectDimState("F8");
    Press(F(3));
    EXPECT_TRUE(Unlit());
    expectDimState("F8, F3");
    Press(F(4));
    EXPECT_TRUE(Lit());
    ExpectColours(kLit[0]);
    expectDimState("F8, F3, F4");
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// ---- Frames --------------------------------------------------------------------------------------

struct Extremes {
    int maxRed = 0, maxGreen = 0, maxBlue = 0;
};

Extremes Grab() {
    const scenetest::Frame frame = scenetest::GrabSurface();
    Extremes e;
    for (const auto& p : frame.pixels) {
        e.maxRed = std::max<int>(e.maxRed, p.r);
        e.maxGreen = std::max<int>(e.maxGreen, p.g);
        e.maxBlue = std::max<int>(e.maxBlue, p.b);
    }
    EXPECT_GT(frame.width, 0);
    return e;
}

TEST_F(Lighting, PresetColoursTheNextReplayedFrame) {
    constexpr int kShown = 80;  // the brightest pixel of a channel that shows the texture
    scenetest::UsePatternTexture();
    ResetViewer();
    // Unlit, the part of the pattern in view shows all three channels.
    const Extremes plain = Grab();
    EXPECT_GT(plain.maxRed, kShown);
    EXPECT_GT(plain.maxGreen, kShown);
    EXPECT_GT(plain.maxBlue, kShown);

    // The lit colour is one filter over the whole sphere: a channel without light keeps only the scene's
    // ambient 0.2 x the material's 0.2 of the texture (at most 10); the dim light's colour material
    // keeps 0.2 of every channel (at most 46).
    struct FrameCase {
        std::int16_t key;
        const char* name;
        int redAtMost, greenAtMost, blueAtMost;  // 255: the channel shows the texture
    };
    const FrameCase cases[] = {
        {F(4), "F4 green only", 12, 255, 12},
        {F(5), "F5 red only", 255, 12, 12},
        {F(6), "F6 blue only", 12, 12, 255},
        {F(7), "F7 yellow", 255, 255, 12},
        {F(8), "F8 dim", 48, 48, 48},
        {F(3), "F3 unaltered", 255, 255, 255},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetViewer();
        Press(c.key);
        Press(kRight);  // the next frame is a replay of list 1, which holds no lighting
        const Extremes e = Grab();
        EXPECT_LE(e.maxRed, c.redAtMost);
        EXPECT_LE(e.maxGreen, c.greenAtMost);
        EXPECT_LE(e.maxBlue, c.blueAtMost);
        if (c.redAtMost == 255) {
            EXPECT_GT(e.maxRed, kShown);
        }
        if (c.greenAtMost == 255) {
            EXPECT_GT(e.maxGreen, kShown);
        }
        if (c.blueAtMost == 255) {
            EXPECT_GT(e.maxBlue, kShown);
        }
        if (c.key == F(8)) {
            EXPECT_GT(e.maxRed + e.maxGreen + e.maxBlue, 60) << "dim, not dark";
        }
    }
    ResetViewer();
}

}  // namespace
