// The two quality notices and the key card: dark panels with light lettering, Turkish first.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "assets/lettering.h"
#include "assets/pictures.h"

namespace drawing {
namespace {

const Colour kPanelTop = Hex(0x1D2C44);
const Colour kPanelBottom = Hex(0x0F1826);
const Colour kFrame = Hex(0x7F9FC8);
const Colour kWhite = Hex(0xFFFFFF);
const Colour kPale = Hex(0xD5DFEB);
const Colour kMuted = Hex(0x9DB1C9);
const Colour kCapFace = Hex(0xE4EAF2);
const Colour kCapText = Hex(0x17212F);

struct Fonts {
    Font sans{"Liberation Sans"};
    Font bold{"Liberation Sans:bold"};
    Font italic{"Liberation Sans:italic"};
};

const Fonts& Lettering() {
    static const Fonts fonts;
    return fonts;
}

// A dark panel with a thin light frame just inside its edge.
Raster Panel(int width, int height) {
    Raster r(width, height);
    FillGradient(r, 0, height, kPanelTop, kPanelBottom);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    StrokeRoundedRect(r, 0.0f, 0.0f, w, h, 0.0f, 1.0f, Hex(0x0A1019));
    StrokeRoundedRect(r, 3.0f, 3.0f, w - 3.0f, h - 3.0f, 6.0f, 1.5f, kFrame);
    return r;
}

}  // namespace

Raster DrawQualityNotice(Quality quality) {
    const Fonts& f = Lettering();
    const bool low = quality == Quality::Low;
    Raster r = Panel(610, 80);

    // A round badge with an exclamation mark, amber for low quality, blue for medium.
    const Colour badge = low ? Hex(0xE8A13A) : Hex(0x4C9BE0);
    FillRoundedRect(r, 17.0f, 18.0f, 61.0f, 62.0f, 22.0f, badge);
    const float markWidth = f.bold.Measure("!", 30);
    f.bold.Draw(r, "!", 30, 39.0f - markWidth / 2.0f, 51.0f, kWhite);

    const float left = 76.0f, width = 610.0f - left - 14.0f;
    const std::string_view lines[4] = {
        low ? "Küre düşük kalitede çiziliyor." : "Küre orta kalitede çiziliyor.",
        "Ekran kartınız yüksek kaliteli OpenGL’i desteklemiyor olabilir.",
        low ? "The sphere is drawn in low quality." : "The sphere is drawn in medium quality.",
        "Your graphics card may not support high-quality OpenGL.",
    };
    f.bold.Draw(r, lines[0], f.bold.Fit(lines[0], 15, width), left, 22.0f, kWhite);
    f.sans.Draw(r, lines[1], f.sans.Fit(lines[1], 14, width), left, 39.0f, kPale);
    f.bold.Draw(r, lines[2], f.bold.Fit(lines[2], 13, width), left, 57.0f, kMuted);
    f.italic.Draw(r, lines[3], f.italic.Fit(lines[3], 13, width), left, 72.0f, kMuted);
    return r;
}

namespace {

// One entry of the key card: the keys (drawn as key caps, joined by a slash) and what they do.
struct Entry {
    std::vector<std::string_view> keys;
    std::string_view command;
    Colour colour = kWhite;
    bool pointer = false;          // the mouse, not a key: an outlined cap
    std::string_view joiner = "/";  // printed between the caps
    int capSize = 11;              // the arrows are small glyphs and get a larger size
};

constexpr float kCapPadding = 5.0f;

// Draws the caps of an entry at x with the row's baseline; returns where they end.
float DrawCaps(Raster& r, const Fonts& f, const Entry& e, float x, float baseline) {
    for (std::size_t i = 0; i < e.keys.size(); ++i) {
        if (i > 0) {
            x += 3.0f;
            x = f.sans.Draw(r, e.joiner, 12, x, baseline, kMuted) + 3.0f;
        }
        const float w = f.bold.Measure(e.keys[i], e.capSize) + 2.0f * kCapPadding;
        const float top = baseline - 12.0f, bottom = baseline + 4.0f;
        if (e.pointer) {
            StrokeRoundedRect(r, x, top, x + w, bottom, 3.0f, 1.2f, kCapFace);
            f.bold.Draw(r, e.keys[i], e.capSize, x + kCapPadding, baseline, kCapFace);
        } else {
            FillRoundedRect(r, x, top + 1.0f, x + w, bottom + 1.0f, 3.0f, Hex(0x5B6B82));  // the cap's shadow
            FillRoundedRect(r, x, top, x + w, bottom, 3.0f, kCapFace);
            f.bold.Draw(r, e.keys[i], e.capSize, x + kCapPadding, baseline, kCapText);
        }
        x += w;
    }
    return x;
}

void DrawColumn(Raster& r, const Fonts& f, const std::vector<Entry>& entries, float left, float commandLeft,
                float right, float firstBaseline, float rowHeight) {
    float baseline = firstBaseline;
    for (const Entry& e : entries) {
        DrawCaps(r, f, e, left, baseline);
        f.sans.Draw(r, e.command, f.sans.Fit(e.command, 13, right - commandLeft), commandLeft, baseline, e.colour);
        baseline += rowHeight;
    }
}

// A line made of runs in different colours.
struct Run {
    std::string_view text;
    Colour colour;
};

void DrawRuns(Raster& r, const Font& font, const std::vector<Run>& runs, int size, float x, float baseline) {
    for (const Run& run : runs) {
        x = font.Draw(r, run.text, size, x, baseline, run.colour);
    }
}

float RunsWidth(const Font& font, const std::vector<Run>& runs, int size) {
    float width = 0.0f;
    for (const Run& run : runs) {
        width += font.Measure(run.text, size);
    }
    return width;
}

}  // namespace

Raster DrawKeyCard() {
    const Fonts& f = Lettering();
    constexpr int kWidth = 650, kHeight = 286;
    // A window that shows the card at 15 twips per pixel sees only its top 241 rows: every key with its
    // Turkish command lies there; the English summary fills the rows below.
    constexpr float kVisibleRows = 241.0f;
    Raster r = Panel(kWidth, kHeight);

    const Colour kGreen = Hex(0x5FD35F), kRed = Hex(0xFF5E5E), kBlue = Hex(0x62A8FF), kYellow = Hex(0xFFD83A);

    // Title band.
    f.bold.Draw(r, "Tavirmo Sanal Tur", 22, 18.0f, 30.0f, kWhite);
    const std::string_view subtitle = "Tuşlar ve komutları";
    f.italic.Draw(r, subtitle, 13, static_cast<float>(kWidth) - 18.0f - f.italic.Measure(subtitle, 13), 29.0f, kMuted);
    for (int x = 12; x < kWidth - 12; ++x) {
        const float t = static_cast<float>(x - 12) / static_cast<float>(kWidth - 24);
        r.At(x, 39) = Mix(Hex(0x4F8FD8), Hex(0x2A4363), t);
    }

    constexpr float kFirstBaseline = 58.0f, kRow = 20.5f;
    const std::vector<Entry> view = {
        {{"F1", "Esc"}, "Tuş kartı (yardım)"},
        {{"F9"}, "Tuş kartını gizle"},
        {{"F10"}, "Çıkış (kart açıkken Esc de)"},
        {{"F2"}, "En geniş görünüm"},
        {{"Page Up", "Page Down"}, "Yakınlaş / uzaklaş"},
        {{"Home", "End"}, "Küreyi büyüt / küçült"},
        {{"←", "↑", "→", "↓"}, "Ok tuşları: döndür", kWhite, false, "", 14},
        {{"Fare"}, "Fareyle etrafa bak", kWhite, true},
        {{"Tekerlek"}, "Yakınlaş / uzaklaş", kWhite, true},
    };
    DrawColumn(r, f, view, 18.0f, 160.0f, 372.0f, kFirstBaseline, kRow);

    // The lighting presets in the right-hand column, each colour filter printed in its colour.
    constexpr float kRightColumn = 388.0f;
    for (int y = 46; y < static_cast<int>(kFirstBaseline + 8.0f * kRow) + 6; ++y) {
        r.At(static_cast<int>(kRightColumn) - 12, y) = Hex(0x33496A);
    }
    f.bold.Draw(r, "Işıklandırma", 13, kRightColumn, kFirstBaseline, kMuted);
    const std::vector<Entry> light = {
        {{"F3"}, "Resmin aslı (ışık kapalı)"},
        {{"F4"}, "Yeşil filtre", kGreen},
        {{"F5"}, "Kırmızı filtre", kRed},
        {{"F6"}, "Mavi filtre", kBlue},
        {{"F7"}, "Sarı filtre", kYellow},
        {{"F8"}, "Loş ışık", Hex(0xC8C4B8)},
    };
    DrawColumn(r, f, light, kRightColumn, kRightColumn + 40.0f, static_cast<float>(kWidth) - 16.0f,
               kFirstBaseline + kRow, kRow);
    const float noteWidth = static_cast<float>(kWidth) - 16.0f - kRightColumn;
    const std::string_view note[2] = {"Fare ve klavye boşta kalınca", "tur kendiliğinden başlar."};
    const float noteBaselines[2] = {kFirstBaseline + 7.0f * kRow + 1.0f, kFirstBaseline + 8.0f * kRow - 3.0f};
    for (int i = 0; i < 2; ++i) {
        f.italic.Draw(r, note[i], f.italic.Fit(note[i], 12, noteWidth), kRightColumn, noteBaselines[i], kMuted);
    }

    // English summary below the rows that every window shows.
    for (int x = 12; x < kWidth - 12; ++x) {
        r.At(x, static_cast<int>(kVisibleRows) + 2) = Hex(0x2A4363);
    }
    const std::vector<std::vector<Run>> english = {
        {{"F1/Esc key card (help) · F9 hide card · F10 exit (Esc while the card shows) · F2 widest view", kMuted}},
        {{"Page Up/Page Down zoom in/out · Home/End sphere scale up/down · arrow keys turn · mouse look · wheel zoom", kMuted}},
        {{"F3 unaltered picture (lighting off) · F4 ", kMuted}, {"green", kGreen}, {" · F5 ", kMuted}, {"red", kRed},
         {" · F6 ", kMuted}, {"blue", kBlue}, {" · F7 ", kMuted}, {"yellow", kYellow}, {" filters · F8 dim light", kMuted}},
    };
    const float englishWidth = static_cast<float>(kWidth) - 36.0f;
    int size = 11;
    for (const auto& line : english) {
        while (size > 8 && RunsWidth(f.sans, line, size) > englishWidth) {
            --size;
        }
    }
    float baseline = kVisibleRows + 14.0f;
    for (const auto& line : english) {
        DrawRuns(r, f.sans, line, size, 18.0f, baseline);
        baseline += 12.0f;
    }
    return r;
}

}  // namespace drawing
