// Anti-aliased text for the generated pictures: FreeType glyphs from fonts found by fontconfig.
#pragma once
#include <string_view>

#include "assets/raster.h"

typedef struct FT_FaceRec_* FT_Face;

namespace drawing {

class Font {
public:
    // A fontconfig pattern such as "Liberation Sans:bold". The match must be a Liberation font, so the
    // pictures come out the same on every machine that builds them.
    explicit Font(const char* pattern);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Width in pixels of UTF-8 text at a pixel size.
    float Measure(std::string_view text, int size) const;
    // Draws UTF-8 text with its baseline at `baseline`, starting at x; returns the x where it ends.
    float Draw(Raster& r, std::string_view text, int size, float x, float baseline, Colour colour) const;
    // The largest size up to `size` at which the text fits into `width` pixels.
    int Fit(std::string_view text, int size, float width) const;
    // Whether the font has a glyph for the code point.
    bool Has(char32_t codePoint) const;

private:
    template <class Visit>
    float Walk(std::string_view text, int size, Visit visit) const;

    FT_Face face_ = nullptr;
};

// Decodes one UTF-8 sequence from the front of `text` and drops it; malformed bytes give U+FFFD.
char32_t NextCodePoint(std::string_view& text);

}  // namespace drawing
