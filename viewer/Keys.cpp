// Keyboard commands and the lighting presets. Every key restarts the tour; a key with a command then
// changes the view, the key card or the lighting and redraws as much as the change needs.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "platform/types.h"
#include "viewer/Form1.h"

namespace {

constexpr std::int16_t FunctionKey(int n) { return static_cast<std::int16_t>(platform::VK_F1 + n - 1); }

// Key codes with a command.
constexpr std::int16_t kEscape = platform::VK_ESCAPE;
constexpr std::int16_t kPageUp = platform::VK_PRIOR;
constexpr std::int16_t kPageDown = platform::VK_NEXT;
constexpr std::int16_t kEnd = platform::VK_END;
constexpr std::int16_t kHome = platform::VK_HOME;
constexpr std::int16_t kLeft = platform::VK_LEFT;
constexpr std::int16_t kUp = platform::VK_UP;
constexpr std::int16_t kRight = platform::VK_RIGHT;
constexpr std::int16_t kDown = platform::VK_DOWN;

// Zoom: whole degrees of field of view.
constexpr std::int32_t kZoomStep = 3;

// Scale: the product is formed in double and kept in single; the bounds are the singles nearest
// 0.00321 and 9.99999, and the comparison is made in single.
constexpr double kScaleDownFactor = 0.9;
constexpr double kScaleUpFactor = 1.1;
constexpr float kSmallestScale = 0.00321f;
constexpr float kLargestScale = 9.99999f;

constexpr float kTurnStep = 1;  // degrees, in single precision

// The key card box, centred on the window; 4 pixels higher than its 650 x 286 picture.
constexpr float kCardWidth = 650;
constexpr float kCardHeight = 290;

// The four colour values of one key press.
using LightArray = std::array<GLfloat, 4>;

// One key press: the window, its own light values, and whether the command ends the program.
struct KeyPress {
    Form1Window& form;
    LightArray& LightValues;
    bool leave = false;
};

// ---- Key card, view and exit commands ----------------------------------------------------------

void ShowKeyCard(KeyPress& key) {
    Form1Window& form = key.form;
    form.Picture2.SetLeft(form.ScaleWidth() / 2 - kCardWidth / 2);
    form.Picture2.SetTop(form.ScaleHeight() / 2 - kCardHeight / 2);
    form.Picture2.SetWidth(kCardWidth);
    form.Picture2.SetHeight(kCardHeight);
    form.Picture2.SetVisible(true);
}

void HideKeyCard(KeyPress& key) { key.form.Picture2.SetVisible(false); }

// Esc leaves when the key card shows, and shows it otherwise.
void Escape(KeyPress& key) {
    if (key.form.Picture2.Visible())
        key.leave = true;
    else
        ShowKeyCard(key);
}

void Leave(KeyPress& key) { key.leave = true; }

void WidestView(KeyPress& key) {
    key.form.View.FieldOfView = kWidestView;
    key.form.View.SphereScale = kSmallestScale;
}

void NarrowView(KeyPress& key) {
    key.form.View.FieldOfView = std::max(key.form.View.FieldOfView - kZoomStep, kNarrowestView);
}

void WidenView(KeyPress& key) {
    key.form.View.FieldOfView = std::min(key.form.View.FieldOfView + kZoomStep, kWidestView);
}

void ScaleDown(KeyPress& key) {
    float& scale = key.form.View.SphereScale;
    scale = static_cast<float>(static_cast<double>(scale) * kScaleDownFactor);
    if (scale < kSmallestScale) scale = kSmallestScale;
}

void ScaleUp(KeyPress& key) {
    float& scale = key.form.View.SphereScale;
    scale = static_cast<float>(static_cast<double>(scale) * kScaleUpFactor);
    if (scale > kLargestScale) scale = kLargestScale;
}

void Turn(float& angle, float step) { angle = WithinATurn(angle + step); }
void TurnLeft(KeyPress& key) { Turn(key.form.View.Yaw, -kTurnStep); }
void TurnRight(KeyPress& key) { Turn(key.form.View.Yaw, kTurnStep); }
void TurnUp(KeyPress& key) { Turn(key.form.View.Pitch, -kTurnStep); }
void TurnDown(KeyPress& key) { Turn(key.form.View.Pitch, kTurnStep); }

// ---- Lighting presets --------------------------------------------------------------------------

constexpr std::optional<GLfloat> kKeep;  // an element of LightValues that a colour leaves as it is

// One colour of GL_LIGHT0. Its components are written into LightValues (element 0 first), and OpenGL
// gets the four values that start at element `first`. Where that runs past element 3, the missing
// components come from `beyond`, so every call hands over four values that the preset holds.
struct LightColour {
    GLenum parameter = GL_AMBIENT;
    std::array<std::optional<GLfloat>, 4> writes{};
    std::size_t first = 0;
    std::array<GLfloat, 3> beyond{};
};

struct LightingPreset {
    bool lit = false;
    std::array<LightColour, 3> colours{};  // ambient, diffuse, specular; none when unlit
    bool dim = false;                      // the dim light's colour material, blending and the rest
};

constexpr LightingPreset kUnlit{};

constexpr LightingPreset kGreen{
    true,
    {{{GL_AMBIENT, {kKeep, 11, kKeep, kKeep}},
      {GL_DIFFUSE, {kKeep, 100, kKeep, kKeep}},
      {GL_SPECULAR, {kKeep, 0, kKeep, kKeep}}}}};

constexpr LightingPreset kRed{
    true,
    {{{GL_AMBIENT, {11, kKeep, kKeep, kKeep}},
      {GL_DIFFUSE, {100, kKeep, kKeep, kKeep}},
      {GL_SPECULAR, {0, kKeep, kKeep, kKeep}}}}};

constexpr LightingPreset kBlue{
    true,
    {{{GL_AMBIENT, {0, 0, 25, 5}},
      {GL_DIFFUSE, {kKeep, kKeep, 100, kKeep}},
      {GL_SPECULAR, {kKeep, kKeep, 0, kKeep}}}}};

// Yellow: red and green from elements 2 and 3, no blue, opaque.
constexpr LightingPreset kYellow{
    true,
    {{{GL_AMBIENT, {25, 52, 55, 255}, 2, {0, 1}},
      {GL_DIFFUSE, {1000, 1000, 1000, 1000}, 2, {0, 1}},
      {GL_SPECULAR, {1000, 1000, 1000, 1000}, 2, {0, 1}}}}};

// Dim: no ambient or diffuse light of its own, so the scene's ambient light alone shows the picture;
// a red specular part that the default material does not reflect.
constexpr LightingPreset kDim{
    true,
    {{{GL_AMBIENT, {kKeep, kKeep, 0.8f, kKeep}, 3, {0, 0, 1}},
      {GL_DIFFUSE, {kKeep, kKeep, 0.8f, kKeep}, 3, {0, 0, 1}},
      {GL_SPECULAR, {kKeep, kKeep, 0.8f, kKeep}, 2, {0, 1}}}},
    true};

constexpr GLfloat kDimShininess = 128;
constexpr GLfloat kDimLineWidth = 0.5f;

void SetLightColour(LightArray& LightValues, const LightColour& colour) {
    for (std::size_t i = 0; i < LightValues.size(); ++i)
        if (colour.writes[i]) LightValues[i] = *colour.writes[i];
    LightArray handed{};
    for (std::size_t i = 0; i < handed.size(); ++i) {
        const std::size_t element = colour.first + i;
        handed[i] = element < LightValues.size() ? LightValues[element] : colour.beyond[element - LightValues.size()];
    }
    glLightfv(GL_LIGHT0, colour.parameter, handed.data());
}

// Stays for the rest of the run: no preset switches any of it off again.
void SetDimLightState() {
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glMaterialfv(GL_FRONT, GL_SHININESS, &kDimShininess);
    glEnable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT, GL_FILL);
    glShadeModel(GL_FLAT);
    glEnable(GL_NORMALIZE);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
    glLineWidth(kDimLineWidth);
}

template <const LightingPreset& preset>
void Light(KeyPress& key) {
    for (const GLenum capability : {GL_LIGHTING, GL_LIGHT0, GL_LIGHT1}) {
        if (preset.lit)
            glEnable(capability);
        else
            glDisable(capability);
    }
    if (preset.lit)
        for (const LightColour& colour : preset.colours) SetLightColour(key.LightValues, colour);
    if (preset.dim) SetDimLightState();
}

// ---- The key table -----------------------------------------------------------------------------

enum class Redraw {
    None,
    Full,      // otoc, Pohled, Paint: the field of view changed
    Quick,     // ReplayScene: only rotation or scale changed
    Lighting,  // otoc, Pohled
};

struct KeyCommand {
    std::int16_t code;
    void (*run)(KeyPress&);
    Redraw redraw;
};

constexpr KeyCommand kKeyCommands[] = {
    {FunctionKey(1), ShowKeyCard, Redraw::None},
    {kEscape, Escape, Redraw::None},
    {FunctionKey(2), WidestView, Redraw::Full},
    {FunctionKey(9), HideKeyCard, Redraw::None},
    {FunctionKey(10), Leave, Redraw::None},
    {kPageUp, NarrowView, Redraw::Full},
    {kPageDown, WidenView, Redraw::Full},
    {kEnd, ScaleDown, Redraw::Quick},
    {kHome, ScaleUp, Redraw::Quick},
    {kLeft, TurnLeft, Redraw::Quick},
    {kRight, TurnRight, Redraw::Quick},
    {kUp, TurnUp, Redraw::Quick},
    {kDown, TurnDown, Redraw::Quick},
    {FunctionKey(3), Light<kUnlit>, Redraw::Lighting},
    {FunctionKey(4), Light<kGreen>, Redraw::Lighting},
    {FunctionKey(5), Light<kRed>, Redraw::Lighting},
    {FunctionKey(6), Light<kBlue>, Redraw::Lighting},
    {FunctionKey(7), Light<kYellow>, Redraw::Lighting},
    {FunctionKey(8), Light<kDim>, Redraw::Lighting},
};

}  // namespace

void Form1Window::key_isle(std::int16_t& KeyCode) {
    LightArray LightValues{};  // fresh zeros on every call: no colour carries over from another key
    View.TourCounter = 0;

    const auto command = std::find_if(std::begin(kKeyCommands), std::end(kKeyCommands),
                                      [&](const KeyCommand& c) { return c.code == KeyCode; });
    if (command == std::end(kKeyCommands)) return;

    KeyPress key{*this, LightValues};
    command->run(key);
    if (key.leave) {
        ExitSequence();
        return;
    }
    switch (command->redraw) {
    case Redraw::None:
        break;
    case Redraw::Full:
        otoc();
        Pohled();
        Picture1_Paint();
        break;
    case Redraw::Quick:
        ReplayScene();
        break;
    case Redraw::Lighting:
        otoc();
        Pohled();
        break;
    }
}
