// Fonts and text drawing (Xft, UTF-8). The Windows font names the program asks for are mapped through
// fontconfig to metric-compatible free fonts: "MS Sans Serif" to Liberation Sans, "Times New Roman" to
// Liberation Serif.
#pragma once
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

struct FontSpec {
    std::string name = "MS Sans Serif";
    float sizePoints = 8.25f;
    bool bold = false;
    bool italic = false;
};

struct TextExtent {
    int width = 0;   // pixels
    int height = 0;  // ascent + descent, pixels
    int ascent = 0;
};

// Dots per inch of the screen: the Xft.dpi resource when set, else 96. Text sizes in points and the
// screen's twips per pixel both follow it.
double ScreenDpi();

// The family fontconfig picks for the font (for example "Liberation Sans").
std::string ResolvedFamily(const FontSpec& font);
// True when the resolved font has a glyph for every character of the UTF-8 text.
bool FontCoversText(const FontSpec& font, std::string_view utf8);
TextExtent MeasureText(const FontSpec& font, std::string_view utf8);
// Draws text with its top left corner at (x, y) in the window's pixels, in colour 0xRRGGBB.
void DrawText(HWND hwnd, const FontSpec& font, int x, int y, unsigned long rgb, std::string_view utf8);

}  // namespace platform
