// Value noise and fractal sums of it, from a fixed integer hash: the same numbers on every run.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace drawing {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float SmoothStep(float edge0, float edge1, float v) {
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// A well-mixed 32-bit hash of a lattice point and a seed (after the "lowbias32" mixer).
inline std::uint32_t Hash(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
    std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 0x8DA6B343u) ^
                      (static_cast<std::uint32_t>(y) * 0xD8163841u) ^ (static_cast<std::uint32_t>(z) * 0xCB1AB31Fu);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

inline float HashUnit(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
    return static_cast<float>(Hash(x, y, z, seed) >> 8) * (1.0f / 16777216.0f);
}

// Value noise in 0..1: random values on the integer lattice, blended with a quintic fade.
inline float ValueNoise(Vec3 p, std::uint32_t seed) {
    const float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy),
               iz = static_cast<std::int32_t>(fz);
    auto fade = [](float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); };
    const float u = fade(p.x - fx), v = fade(p.y - fy), w = fade(p.z - fz);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    auto corner = [&](int dx, int dy, int dz) { return HashUnit(ix + dx, iy + dy, iz + dz, seed); };
    const float x00 = lerp(corner(0, 0, 0), corner(1, 0, 0), u);
    const float x10 = lerp(corner(0, 1, 0), corner(1, 1, 0), u);
    const float x01 = lerp(corner(0, 0, 1), corner(1, 0, 1), u);
    const float x11 = lerp(corner(0, 1, 1), corner(1, 1, 1), u);
    return lerp(lerp(x00, x10, v), lerp(x01, x11, v), w);
}

// Fractal sum of value noise in 0..1. Each octave doubles the frequency (a little more, and turned,
// so the lattices of the octaves never line up). `footprint` is the size of one output pixel in the
// units of p: octaves too fine for it fade to their mean value instead of aliasing.
inline float Fbm(Vec3 p, int octaves, std::uint32_t seed, float footprint = 0.0f, float gain = 0.5f) {
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f, frequency = 1.0f;
    for (int i = 0; i < octaves; ++i) {
        const float keep = 1.0f - SmoothStep(0.25f, 0.5f, footprint * frequency);
        const float n = keep > 0.0f ? ValueNoise(p, seed + 977u * static_cast<std::uint32_t>(i)) : 0.5f;
        sum += amplitude * (keep * n + (1.0f - keep) * 0.5f);
        total += amplitude;
        amplitude *= gain;
        frequency *= 2.03f;
        // Turn about a skew axis and scale up for the next octave.
        p = Vec3{0.00f * p.x + 1.60f * p.y + 1.20f * p.z, -1.60f * p.x + 0.72f * p.y - 0.96f * p.z,
                 -1.20f * p.x - 0.96f * p.y + 1.28f * p.z} * (2.03f / 2.0f);
    }
    return sum / total;
}

}  // namespace drawing
