// The viewer window's own variables.
#pragma once
#include <cmath>
#include <cstdint>

struct Point3f {
    float x = 0, y = 0, z = 0;
};

struct ViewState {
    float LastCursorX = 0;            // cursor position, screen pixels, that the last mouse-look step ended with
    float LastCursorY = 0;
    std::int16_t TourCounter = 0;     // ticks of Timer1 since the last key or mouse move
    std::int32_t FieldOfView = 0;     // vertical field of view, whole degrees, 60..120
    std::int32_t TextureNames[2] = {0, 0};  // only index 0 holds a texture
    float SphereScale = 0;            // uniform scale of the sphere, 0.00321..9.99999
    float Pitch = 0;                  // degrees about X
    float Yaw = 0;                    // degrees about Y
    float Roll = 0;                   // degrees about Z
    Point3f EyePoint;                 // the camera's eye
    Point3f TargetPoint;              // the point the camera looks at
};

// The field of view's limits, whole degrees, that zooming stops at.
constexpr std::int32_t kNarrowestView = 60;
constexpr std::int32_t kWidestView = 120;

// Yaw and Pitch stay within (-360, 360): a turn that takes one to a whole turn or beyond gives the whole
// turns back. The view is the same, and single precision stays fine enough for the tour's tenths of a
// degree however long the viewer runs. Below a whole turn the angle is left exactly as it is.
constexpr float kWholeTurn = 360;
inline float WithinATurn(float degrees) {
    return std::fabs(degrees) >= kWholeTurn ? std::fmod(degrees, kWholeTurn) : degrees;  // fmod is exact
}
