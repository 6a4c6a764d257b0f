// The panorama: a meadow with a lake, three ranges of hills and mountains, a sky with a sun and clouds.
// Every feature is sampled through the viewing direction on the unit sphere (or through a circle round
// the horizon), so the picture closes on itself at the left and right edges and each pole is one point.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "assets/noise.h"
#include "assets/pictures.h"

namespace drawing {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180.0f;

// Longitude runs round the horizon, latitude from -90 (nadir) to +90 degrees (zenith).
Vec3 Direction(float longitude, float latitude) {
    return {std::cos(latitude) * std::cos(longitude), std::sin(latitude), std::cos(latitude) * std::sin(longitude)};
}

// The viewer starts out looking towards longitude 270 degrees; the sun, the lake and the highest
// mountains are placed around that view.
const Vec3 kSun = Direction(228.0f * kDegree, 20.0f * kDegree);
constexpr float kSunRadius = 1.0f * kDegree;
const Vec3 kMassif{std::cos(292.0f * kDegree), std::sin(292.0f * kDegree), 0.0f};  // on the ridges' circle
constexpr float kEyeHeight = 1.7f;  // metres above the meadow

// Where the lake lies on the meadow (metres from the viewer) and how large it is.
constexpr float kLakeLongitude = 255.0f * kDegree;
constexpr float kLakeDistance = 62.0f;
constexpr float kLakeRadius = 48.0f;

const Colour kZenith = Hex(0x2D5FAE);
const Colour kHorizonSky = Hex(0xB4CDE3);
const Colour kHaze = Hex(0xC9D6E2);
const Colour kSunGlow = Hex(0xFFE6BA);

// Seeds of the independent noise fields.
enum Seed : std::uint32_t {
    kFarRidge = 101, kFarCrests, kMidRidge, kNearRidge, kTreeLine, kRock, kSnow, kForest, kHillWoods, kHillFields,
    kCloudShape, kCloudWarp, kMeadow, kMeadowDetail, kGrass, kFlowers, kFlowerDrifts, kShore, kRipple,
    kRippleAcross,
};

// A ridge line: its height in degrees above the horizon, sampled all round the horizon.
class Ridge {
public:
    template <class HeightAt>
    explicit Ridge(HeightAt heightAt) : heights_(kSamples) {
        for (int i = 0; i < kSamples; ++i) {
            const float longitude = 2.0f * kPi * static_cast<float>(i) / kSamples;
            heights_[i] = heightAt(Vec3{std::cos(longitude), std::sin(longitude), 0.0f});
        }
    }
    // Height in radians at a longitude, interpolated between the samples.
    float At(float longitude) const {
        float position = longitude / (2.0f * kPi) * kSamples;
        position -= std::floor(position / kSamples) * kSamples;
        const int i = static_cast<int>(position) % kSamples;
        const float t = position - std::floor(position);
        return (heights_[i] * (1.0f - t) + heights_[(i + 1) % kSamples] * t) * kDegree;
    }

private:
    static constexpr int kSamples = 8192;
    std::vector<float> heights_;
};

// A sharp-crested variant of the fractal sum: 1 on the crests, falling off to both sides.
float Ridged(Vec3 p, int octaves, std::uint32_t seed) {
    return 1.0f - std::fabs(2.0f * Fbm(p, octaves, seed) - 1.0f);
}

class Scene {
public:
    explicit Scene(float pixelAngle)
        : pixel_(pixelAngle),
          far_([](Vec3 c) {
              const float nearMassif = std::exp(-Dot(c - kMassif, c - kMassif) * 6.0f);
              const float range = SmoothStep(0.3f, 0.72f, Fbm(c * 1.6f + Vec3{3.1f, 7.7f, 1.3f}, 4, kFarRidge));
              const float massif = std::max(range * 0.75f, nearMassif);
              const float crests = Ridged(c * 9.0f + Vec3{0.4f, 2.2f, 5.1f}, 5, kFarCrests);
              return 2.5f + 16.0f * massif * (0.6f + 0.4f * crests) + 1.0f * crests;
          }),
          mid_([](Vec3 c) {
              const float hills = Fbm(c * 3.2f + Vec3{8.3f, 1.9f, 4.4f}, 5, kMidRidge);
              return 1.2f + 6.0f * SmoothStep(0.3f, 0.8f, hills);
          }),
          near_([](Vec3 c) {
              const float slopes = SmoothStep(0.35f, 0.75f, Fbm(c * 4.4f + Vec3{5.5f, 6.6f, 2.7f}, 4, kNearRidge));
              const float treetops = Fbm(c * 180.0f, 3, kTreeLine);
              return 0.15f + 3.2f * slopes + 0.3f * slopes * treetops;
          }) {}

    Colour Look(float longitude, float latitude) const {
        const Vec3 dir = Direction(longitude, latitude);
        return latitude >= 0.0f ? Above(dir, longitude, latitude) : Ground(dir, longitude);
    }

private:
    // What lies above the horizon: sky, clouds and the three ranges, nearest in front.
    Colour Above(Vec3 dir, float longitude, float latitude) const {
        Colour c = Sky(dir);
        c = Layer(c, far_, longitude, latitude, [&](float depth) { return FarMountains(longitude, latitude, depth); });
        c = Layer(c, mid_, longitude, latitude, [&](float depth) { return MidHills(longitude, latitude, depth); });
        c = Layer(c, near_, longitude, latitude, [&](float depth) { return NearHills(dir, latitude, depth); });
        return c;
    }

    // Lays a range over what lies behind it, the crest line anti-aliased.
    template <class Paint>
    Colour Layer(Colour behind, const Ridge& ridge, float longitude, float latitude, Paint paint) const {
        const float top = ridge.At(longitude);
        const float coverage = Clamp01((top - latitude) / pixel_ + 0.5f);
        if (coverage <= 0.0f) {
            return behind;
        }
        return Mix(behind, paint(std::max(top - latitude, 0.0f)), coverage);
    }

    // Lit from the side that faces the sun: how fast a texture brightens towards the sun.
    float SunwardSlope(float longitude, float h) const {
        const float sunLongitude = std::atan2(kSun.z, kSun.x);
        return std::sin(sunLongitude - longitude) >= 0.0f ? h : -h;
    }

    Colour FarMountains(float longitude, float latitude, float depth) const {
        // The rock face as a height field over (longitude, latitude), lit by its slope: faces turned
        // towards the sun and upwards are bright, the others lie in shade.
        auto rock = [&](float lon, float lat) {
            return Ridged(Vec3{std::cos(lon) * 34.0f, std::sin(lon) * 34.0f, lat * 26.0f + 3.0f}, 6, kRock);
        };
        const float step = pixel_ * 1.5f;
        const float here = rock(longitude, latitude);
        const float across = SunwardSlope(longitude, (rock(longitude + step, latitude) - here) / step);
        const float upward = (rock(longitude, latitude + step) - here) / step;
        const float light = Clamp01(0.5f + 0.010f * across + 0.006f * upward + 0.25f * (here - 0.5f));
        Colour c = Mix(Hex(0x343C52), Hex(0x9A9FAE), light);
        // Snow above a wavering line, and only on faces that hold it.
        const Vec3 around{std::cos(longitude) * 20.0f, std::sin(longitude) * 20.0f, 0.5f};
        const float snowLine = (10.0f + 4.0f * (Fbm(around, 4, kSnow) - 0.5f)) * kDegree;
        const float lifted = latitude + 2.0f * kDegree * (here - 0.5f);
        const float snow = SmoothStep(snowLine - 0.8f * kDegree, snowLine + 0.8f * kDegree, lifted) *
                           SmoothStep(0.2f, 0.45f, light);
        c = Mix(c, Mix(Hex(0x9EAAC2), Hex(0xEEF1F6), light), snow);
        // Far away: much of the colour is lost in the haze, most of all low down near the valley floor.
        const float haze = 0.26f + 0.45f * SmoothStep(3.5f * kDegree, 0.0f, latitude) -
                           0.08f * Clamp01(depth / (3.0f * kDegree));
        return Mix(c, kHaze, haze);
    }

    Colour MidHills(float longitude, float latitude, float depth) const {
        const Vec3 p{std::cos(longitude) * 120.0f, std::sin(longitude) * 120.0f, latitude * 80.0f};
        const float woods = Fbm(p, 5, kForest, pixel_ * 120.0f);
        Colour c = Mix(Hex(0x2F4A44), Hex(0x5E7A5A), woods);
        c = c * (0.85f + 0.25f * Clamp01(1.0f - depth / (2.0f * kDegree)));
        const float haze = 0.30f + 0.3f * SmoothStep(2.0f * kDegree, 0.0f, latitude);
        return Mix(c, Mix(kHaze, Hex(0x9DB3C4), 0.4f), haze);
    }

    Colour NearHills(Vec3 dir, float latitude, float depth) const {
        const float scale = 260.0f;
        const float fields = Fbm(dir * scale * 0.15f + Vec3{2, 3, 4}, 4, kHillFields, pixel_ * scale * 0.15f);
        const float trees = Fbm(dir * scale, 5, kHillWoods, pixel_ * scale);
        Colour c = Mix(Hex(0x4E7A2E), Hex(0x8BA047), SmoothStep(0.35f, 0.7f, fields));
        const float nearCrest = Clamp01(1.0f - depth / (0.6f * kDegree));  // woods crown the hilltops
        const float forest = SmoothStep(0.45f, 0.55f, trees + 0.25f * (fields - 0.5f) + 0.2f * nearCrest);
        c = Mix(c, Mix(Hex(0x1F3A1C), Hex(0x3A5A2A), trees), forest);
        const float haze = 0.12f + 0.25f * SmoothStep(1.0f * kDegree, 0.0f, latitude);
        return Mix(c, kHaze, haze);
    }

    Colour Sky(Vec3 dir) const {
        const float up = std::max(dir.y, 0.0f);
        Colour c = Mix(kHorizonSky, kZenith, std::pow(up, 0.5f));
        c = Mix(c, kHaze, 0.55f * std::exp(-up * 14.0f));

        const float towardSun = Dot(dir, kSun);
        const float angle = std::acos(std::clamp(towardSun, -1.0f, 1.0f));
        const float glow = 0.55f * std::exp(-angle * 5.0f) + 0.25f * std::pow(std::max(towardSun, 0.0f), 6.0f);
        c = Mix(c, kSunGlow, Clamp01(glow));
        c = Mix(c, Hex(0xFFFCEE), Clamp01((kSunRadius - angle) / pixel_ + 0.5f));

        // Clouds on a flat layer overhead: seen through the layer at height 1 above the eye, offset so that
        // the horizon stays finite; towards the horizon they crowd together and fade into the haze.
        constexpr float kLift = 0.08f, kScale = 0.45f;
        const float reach = 1.0f / (up + kLift);
        const float cx = dir.x * reach * kScale, cz = dir.z * reach * kScale;
        const float footprint = pixel_ * reach * reach * kScale;
        const float warp = Fbm(Vec3{cx * 0.7f, cz * 0.7f, 9.0f}, 3, kCloudWarp, footprint * 0.7f);
        const Vec3 at{cx + 0.8f * warp, cz - 0.6f * warp, 2.0f};
        const float shape = Fbm(at, 6, kCloudShape, footprint);
        const float cover = SmoothStep(0.46f, 0.7f, shape) * (1.0f - 0.7f * std::exp(-up * 8.0f));
        if (cover <= 0.0f) {
            return c;
        }
        // Thicker towards the sun means that side lies in the cloud's own shade.
        const float sunLength = std::hypot(kSun.x, kSun.z);
        const Vec3 sunward{kSun.x / sunLength * 0.08f, kSun.z / sunLength * 0.08f, 0.0f};
        const float shade = Clamp01(0.62f + 5.0f * (shape - Fbm(at + sunward, 6, kCloudShape, footprint)));
        Colour cloud = Mix(Hex(0x98A3B6), Hex(0xFFFFFF), shade);
        cloud = Mix(cloud, Hex(0xFFF1D6), Clamp01(glow * 0.8f));
        cloud = Mix(cloud, kHaze, 0.5f * std::exp(-up * 10.0f));
        return Mix(c, cloud, cover * 0.96f);
    }

    Colour Ground(Vec3 dir, float longitude) const {
        const float down = -dir.y;
        const float across = kEyeHeight / down;           // from the eye to the meadow along the ray
        const float gx = dir.x * across, gz = dir.z * across;  // the point on the meadow, viewer at 0
        const float distance = std::hypot(gx, gz);
        // One pixel covers this much meadow in depth, and this much across (a column spans two pixel
        // angles of longitude). Near the horizon a pixel is long and thin: take the geometric mean. Steeper
        // than 45 degrees down the columns converge on the nadir and only the depth counts, which keeps
        // the bottom row one colour.
        const float inDepth = kEyeHeight * pixel_ / (down * down);
        const float acrossWidth = 2.0f * distance * pixel_;
        const float footprint = down > std::sqrt(0.5f) ? inDepth : std::sqrt(inDepth * acrossWidth);

        Colour c = Meadow(gx, gz, footprint);

        const Vec3 lakeCentre = Direction(kLakeLongitude, 0.0f) * kLakeDistance;
        const float shoreNoise = Fbm(Vec3{gx * 0.035f, gz * 0.035f, 4.0f}, 4, kShore, footprint * 0.035f);
        const float reach = std::hypot(gx - lakeCentre.x, gz - lakeCentre.z) / kLakeRadius + 0.7f * (shoreNoise - 0.5f);
        const float edge = footprint / kLakeRadius + 1e-4f;
        const float shore = Clamp01((1.03f - reach) / edge + 0.5f);
        if (shore > 0.0f) {
            const Colour mud = Mix(Hex(0x7D7350), Hex(0x566034), Clamp01(shoreNoise * 2.0f - 0.5f));
            c = Mix(c, mud, shore * 0.85f);
            const float water = Clamp01((1.0f - reach) / edge + 0.5f);
            if (water > 0.0f) {
                c = Mix(c, Water(gx, gz, down, longitude, footprint), water);
            }
        }
        const float haze = 1.0f - std::exp(-distance / 1400.0f);
        return Mix(c, kHaze, 0.85f * haze);
    }

    Colour Meadow(float gx, float gz, float footprint) const {
        const float patches = Fbm(Vec3{gx * 0.04f, gz * 0.04f, 1.0f}, 4, kMeadow, footprint * 0.04f);
        const float clumps = Fbm(Vec3{gx * 0.6f, gz * 0.6f, 3.0f}, 5, kMeadowDetail, footprint * 0.6f);
        // Blades finer than half a centimetre would only add noise, even at the viewer's feet.
        const float bladeFootprint = std::max(footprint, 0.005f);
        const float blades = Fbm(Vec3{gx * 14.0f, gz * 14.0f, 5.0f}, 5, kGrass, bladeFootprint * 14.0f, 0.6f);
        Colour c = Mix(Hex(0x365F1E), Hex(0x8A9A3C), SmoothStep(0.3f, 0.72f, patches));
        c = Mix(c, Hex(0x8E8A4A), 0.5f * SmoothStep(0.62f, 0.8f, clumps * 0.5f + patches * 0.5f));  // drier spots
        c = c * (0.74f + 0.46f * clumps) * (0.7f + 0.6f * blades);

        // Flowers grow in drifts: small cells, each holding one flower where the drift allows it, drawn
        // only where a flower is larger than a pixel.
        constexpr float kCell = 0.22f;
        const float visible = 1.0f - SmoothStep(0.006f, 0.016f, footprint);
        if (visible <= 0.0f) {
            return c;
        }
        const float drift = SmoothStep(0.5f, 0.7f, Fbm(Vec3{gx * 0.3f, gz * 0.3f, 8.0f}, 3, kFlowerDrifts));
        const float fx = gx / kCell, fz = gz / kCell;
        const auto ix = static_cast<std::int32_t>(std::floor(fx)), iz = static_cast<std::int32_t>(std::floor(fz));
        const std::uint32_t h = Hash(ix, iz, 0, kFlowers);
        if (static_cast<float>(h & 0xFF) < 10.0f + 120.0f * drift) {
            const float px = static_cast<float>((h >> 8) & 0xFF) / 255.0f * 0.6f + 0.2f;
            const float pz = static_cast<float>((h >> 16) & 0xFF) / 255.0f * 0.6f + 0.2f;
            constexpr float kRadius = 0.014f;
            const float d = std::hypot(fx - std::floor(fx) - px, fz - std::floor(fz) - pz) * kCell;
            static const Colour kPetals[] = {Hex(0xF4F1E6), Hex(0xF2D43C), Hex(0xB77ED0), Hex(0xF0EEF8)};
            const float coverage = Clamp01((kRadius - d) / std::max(footprint, 1e-4f) + 0.5f) * visible;
            c = Mix(c, kPetals[(h >> 24) % 4], coverage);
        }
        return c;
    }

    Colour Water(float gx, float gz, float down, float longitude, float footprint) const {
        // Small waves tilt the mirror a little: the reflection wavers sideways and in height.
        const float wave1 = Fbm(Vec3{gx * 0.9f, gz * 0.25f, 6.0f}, 4, kRipple, footprint * 0.9f) - 0.5f;
        const float wave2 = Fbm(Vec3{gx * 0.25f, gz * 0.9f, 7.0f}, 4, kRippleAcross, footprint * 0.9f) - 0.5f;
        const float latitude = std::max(std::asin(std::min(down, 1.0f)) + wave1 * 0.8f * kDegree, 0.0f);
        const float lon = longitude + wave2 * 0.6f * kDegree;
        const Colour mirrored = Above(Direction(lon, latitude), lon, latitude);
        const float fresnel = 0.04f + 0.96f * std::pow(1.0f - down, 5.0f);
        const Colour depths = Hex(0x1E4A52);
        return Mix(depths, mirrored * 0.92f, std::clamp(fresnel + 0.25f, 0.0f, 1.0f));
    }

    float pixel_;  // the angle one pixel row spans, in radians
    Ridge far_, mid_, near_;
};

}  // namespace

Raster DrawPanorama(int size) {
    Raster picture(size, size);
    const Scene scene(kPi / static_cast<float>(size));
    // Rows are independent, so threads take them in turn; the result does not depend on who draws what.
    std::atomic<int> nextRow{0};
    auto work = [&] {
        for (int y = nextRow++; y < size; y = nextRow++) {
            const float latitude = kPi / 2.0f - (static_cast<float>(y) + 0.5f) * kPi / static_cast<float>(size);
            for (int x = 0; x < size; ++x) {
                const float longitude = (static_cast<float>(x) + 0.5f) * 2.0f * kPi / static_cast<float>(size);
                picture.At(x, y) = scene.Look(longitude, latitude);
            }
        }
    };
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < count; ++i) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& t : threads) {
        t.join();
    }
    return picture;
}

}  // namespace drawing
