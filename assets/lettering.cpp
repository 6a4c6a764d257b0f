/*
 * Measures and draws UTF-8 text for the generated pictures. Font's constructor asks fontconfig for
 * a file matching its pattern, rejects any family that is not Liberation, and opens it as a
 * FreeType face on a library started once per process. Measure, Draw and Fit all go through Walk,
 * which decodes code points, applies kerning and advances a 26.6 fixed-point pen. Draw blends each
 * rendered glyph into the raster, Measure only sums the advances, and Fit lowers the size until
 * Measure fits. Walk resets the pixel size of the face on every call, so no size carries over
 * between calls.
 */
#include "assets/lettering.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>
#include <string>

namespace drawing {

namespace {

FT_Library Library() {
    // The lambda runs on the first call only; if it throws, the static stays uninitialised and the
    // next call tries again.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            throw std::runtime_error("FreeType does not start");
        }
        return l;
    }();
    return library;
}

std::string FindFontFile(const char* pattern) {
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, wanted, &result);
    // The matched pattern owns its strings, so file and family are copied out before it is
    // destroyed below.
    FcPatternDestroy(wanted);
    std::string file, family;
    if (match != nullptr) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) {
            file = reinterpret_cast<const char*>(value);
        }
        if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch) {
            family = reinterpret_cast<const char*>(value);
        }
        FcPatternDestroy(match);
    }
    // rfind at position 0 is a prefix test: "Liberation Sans" passes, while a fallback such as
    // "DejaVu Sans" throws.
    if (file.empty() || family.rfind("Liberation", 0) != 0) {
        throw std::runtime_error(std::string("no Liberation font for \"") + pattern + "\" (fonts-liberation)");
    }
    return file;
}

}  // namespace

char32_t NextCodePoint(std::string_view& text) {
    constexpr char32_t kReplacement = 0xFFFD;
    // text must not be empty; Walk only calls this while text has bytes left.
    const auto lead = static_cast<unsigned char>(text.front());
    text.remove_prefix(1);
    int following = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        following = 1, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        following = 2, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        following = 3, c = lead & 0x07;
    } else {
        // A stray continuation byte or a lead of 0xF8 and above uses up one byte.
        return kReplacement;
    }
    for (int i = 0; i < following; ++i) {
        if (text.empty() || (static_cast<unsigned char>(text.front()) & 0xC0) != 0x80) {
            // The offending byte is left in place, so it is decoded as the start of the next
            // sequence.
            return kReplacement;
        }
        c = (c << 6) | (static_cast<unsigned char>(text.front()) & 0x3F);
        text.remove_prefix(1);
    }
    return c;
}

Font::Font(const char* pattern) {
    const std::string file = FindFontFile(pattern);
    if (FT_New_Face(Library(), file.c_str(), 0, &face_) != 0) {
        throw std::runtime_error("cannot open the font " + file);
    }
}

Font::~Font() { FT_Done_Face(face_); }

bool Font::Has(char32_t codePoint) const { return FT_Get_Char_Index(face_, codePoint) != 0; }

// Lays out the text glyph by glyph (light hinting, whole-pixel pen positions, kerning where the font
// has a kerning table), calling visit(glyph slot, pen x) for each; returns the advance in pixels.
template <class Visit>
float Font::Walk(std::string_view text, int size, Visit visit) const {
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size));
    long pen = 0;  // 26.6 fixed point
    FT_UInt previous = 0;
    while (!text.empty()) {
        const FT_UInt glyph = FT_Get_Char_Index(face_, NextCodePoint(text));
        // Kerning applies only between two glyphs the font has, never around a missing glyph
        // (index 0).
        if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face_)) {
            FT_Vector kerning{};
            FT_Get_Kerning(face_, previous, glyph, FT_KERNING_DEFAULT, &kerning);
            pen += kerning.x;
        }
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
            // The pen is rounded to the nearest whole pixel: pen 200 (3.125 px) gives (200 + 32)
            // >> 6 = 3.
            visit(face_->glyph, static_cast<float>((pen + 32) >> 6));
            pen += face_->glyph->advance.x;
        }
        previous = glyph;
    }
    // The width stays fractional, unlike the positions handed to visit.
    return static_cast<float>(pen) / 64.0f;
}

float Font::Measure(std::string_view text, int size) const {
    return Walk(text, size, [](FT_GlyphSlot, float) {});
}

float Font::Draw(Raster& r, std::string_view text, int size, float x, float baseline, Colour colour) const {
    const int originX = static_cast<int>(std::lround(x));
    const int originY = static_cast<int>(std::lround(baseline));
    const float advance = Walk(text, size, [&](FT_GlyphSlot slot, float penX) {
        const FT_Bitmap& bitmap = slot->bitmap;
        const int left = originX + static_cast<int>(penX) + slot->bitmap_left;
        const int top = originY - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            for (unsigned column = 0; column < bitmap.width; ++column) {
                // pitch is the stride of a bitmap row; each byte is a coverage from 0 to 255 used
                // as the blend weight.
                const unsigned char value = bitmap.buffer[row * bitmap.pitch + column];
                r.Blend(left + static_cast<int>(column), top + static_cast<int>(row), colour,
                        static_cast<float>(value) / 255.0f);
            }
        }
    });
    // Adding the unrounded advance to the rounded origin lets a following Draw continue this line.
    return static_cast<float>(originX) + advance;
}

int Font::Fit(std::string_view text, int size, float width) const {
    // The whole text is measured again at each size, and the search stops at 6 even if the text is
    // still too wide.
    while (size > 6 && Measure(text, size) > width) {
        --size;
    }
    return size;
}

}  // namespace drawing
