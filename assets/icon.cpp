// The program icon: a small globe, sky above a green horizon, with a sun, on a dark blue tile.
#include <cmath>

#include "assets/noise.h"
#include "assets/pictures.h"

namespace drawing {
namespace {

constexpr int kSize = 48;
constexpr int kSamples = 4;  // per pixel in each direction

// The colour at a point of the icon, in pixel units (0..48 both ways).
Colour IconAt(float x, float y) {
    const float cx = 24.0f, cy = 24.0f, radius = 19.5f;
    const float dx = x - cx, dy = y - cy;
    const float d = std::hypot(dx, dy);
    // The tile behind the globe, lighter towards the top.
    Colour c = Mix(Hex(0x24406A), Hex(0x0F1B2E), y / kSize);
    if (d > radius + 1.6f) {
        return c;
    }
    if (d > radius) {
        return Hex(0xE8F0FA);  // the rim
    }
    // Inside the globe: the horizon a little below the middle, with a range of hills on it.
    const float u = dx / radius, v = dy / radius;
    const float hills = 0.18f - 0.10f * std::cos(u * 4.0f + 0.6f) - 0.05f * std::cos(u * 9.0f);
    if (v < 0.12f - std::max(hills, 0.0f) * 0.9f) {
        c = Mix(Hex(0x2E6FC4), Hex(0xA9D2F2), Clamp01((v + 1.0f) / 1.15f));
        const float sun = std::hypot(u - 0.38f, v + 0.38f);
        c = Mix(c, Hex(0xFFE9A0), Clamp01((0.44f - sun) * 3.0f));
        c = Mix(c, Hex(0xFFFBE6), sun < 0.2f ? 1.0f : 0.0f);
    } else if (v < 0.12f) {
        c = Mix(Hex(0x7C8DAA), Hex(0x5D6E8C), Clamp01((v + 0.1f) * 5.0f));
    } else {
        c = Mix(Hex(0x6FAE3C), Hex(0x2F6A24), Clamp01((v - 0.12f) * 1.4f));
        // A lake glinting in the meadow.
        if (std::hypot((u + 0.2f) * 0.7f, (v - 0.45f) * 1.6f) < 0.3f) {
            c = Mix(Hex(0x8CC2EA), Hex(0x4C8CC6), Clamp01((v - 0.3f) * 3.0f));
        }
    }
    // Meridians and parallels, faint, so that it reads as a globe.
    const float z = std::sqrt(std::max(0.0f, 1.0f - u * u - v * v));
    const float longitude = std::atan2(u, z), latitude = std::asin(std::clamp(-v, -1.0f, 1.0f));
    const float grid = std::min(std::fabs(std::remainder(longitude, 0.5236f)) / std::max(z, 0.2f),
                                std::fabs(std::remainder(latitude, 0.5236f)));
    c = Mix(c, Hex(0xFFFFFF), 0.35f * Clamp01(1.0f - grid * 14.0f));
    // Shading towards the edge makes it round.
    return c * (0.72f + 0.28f * z);
}

}  // namespace

Raster DrawIcon() {
    Raster icon(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            Colour sum;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    sum = sum + IconAt(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples,
                                       static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples);
                }
            }
            icon.At(x, y) = sum * (1.0f / (kSamples * kSamples));
        }
    }
    return icon;
}

}  // namespace drawing
