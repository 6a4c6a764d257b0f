// Fonts: the Windows names map to the Liberation families, Turkish text has its glyphs, and sizes in
// points follow the screen's DPI.
#include <string>

#include "forms/fixture.h"

namespace formstest {
namespace {

using platform::FontSpec;

// The table has a lower-case name and bold and bold-italic faces, so the family must not depend on
// case or style; a Liberation name is expected to come back as it is.
TEST(Fonts, WindowsNamesResolveToTheirMetricCompatibleFamilies) {
    struct Case {
        FontSpec font;
        const char* family;
    };
    const Case cases[] = {
        {{"MS Sans Serif", 8.25f, false, false}, "Liberation Sans"},
        {{"MS Sans Serif", 9.75f, true, false}, "Liberation Sans"},
        {{"ms sans serif", 8.25f, false, false}, "Liberation Sans"},
        {{"Times New Roman", 14.25f, false, false}, "Liberation Serif"},
        {{"Times New Roman", 14.25f, true, true}, "Liberation Serif"},
        {{"Liberation Mono", 10.0f, false, false}, "Liberation Mono"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ResolvedFamily(c.font), c.family) << c.font.name;
}

TEST(Fonts, TurkishTextIsCoveredAndForeignScriptsAreNot) {
    const FontSpec sans{"MS Sans Serif", 8.25f, false, false};
    const FontSpec serif{"Times New Roman", 14.25f, true, true};
    // Each string holds Turkish letters outside ASCII, and every one must be covered by both the
    // sans and the serif face.
    for (const char* text : {"Yardım", "Çıkış", "Oluştu", "Koruyucusu", "ĞğİıŞşÇçÖöÜü"}) {
        EXPECT_TRUE(platform::FontCoversText(sans, text)) << text;
        EXPECT_TRUE(platform::FontCoversText(serif, text)) << text;
    }
    // A CJK string must fail, so the passing checks above cannot come from a check that always
    // says yes.
    EXPECT_FALSE(platform::FontCoversText(sans, "漢字")) << "coverage is really checked";
}

class FontsOnScreen : public FormsTest {};

TEST_F(FontsOnScreen, SizesInPointsFollowTheDpi) {
    // The pixel bounds below hold only at 96 DPI, so the test stops if the server reports another
    // value.
    ASSERT_DOUBLE_EQ(platform::ScreenDpi(), 96.0);
    const FontSpec small{"Times New Roman", 9.75f, false, false};
    const FontSpec large{"Times New Roman", 19.5f, false, false};
    const FontSpec bold{"Times New Roman", 9.75f, true, false};
    const auto s = platform::MeasureText(small, "Ekran Koruyucu");
    const auto l = platform::MeasureText(large, "Ekran Koruyucu");
    EXPECT_GT(s.width, 0);
    // Four pixels of slack allow for rounding in the glyph advances.
    EXPECT_NEAR(l.width, 2 * s.width, 4) << "twice the points, twice the width";
    EXPECT_GE(platform::MeasureText(bold, "Ekran Koruyucu").width, s.width);
    // 9.75 pt at 96 DPI is 13 pixels of em; the line is a little taller.
    EXPECT_GE(s.height, 13);
    // The upper bound leaves room for line spacing above and below the 13-pixel em.
    EXPECT_LE(s.height, 18);
    // An empty string must measure zero wide, not a minimum width.
    EXPECT_EQ(platform::MeasureText(small, "").width, 0);
}

// The window belongs to another client, and DarkPixels reads it back through that client, so only
// what reached the server counts.
TEST_F(FontsOnScreen, DrawTextPutsGlyphsInTheWindowAtTheGivenTopLeft) {
    testsupport::OtherClient other;
    const Window w = other.MakeWindow(0, 0, 200, 40);
    // A white background is cleared and synced first, so any dark pixel afterwards comes from
    // DrawText.
    XSetWindowBackground(other.dpy(), w, WhitePixel(other.dpy(), DefaultScreen(other.dpy())));
    XClearWindow(other.dpy(), w);
    XSync(other.dpy(), False);
    const FontSpec font{"MS Sans Serif", 12.0f, false, false};
    const auto hwnd = static_cast<platform::HWND>(w);
    platform::DrawText(hwnd, font, 100, 10, 0x000000, "Çıkış");
    // This flushes the runtime's own connection before the other client reads the window.
    XSync(platform::Dpy(), False);
    const auto e = platform::MeasureText(font, "Çıkış");
    EXPECT_GT(DarkPixels(other.dpy(), hwnd, 100, 10, e.width, e.height), 10);
    // Columns 98 and 99 are left unchecked, as slack for a glyph that overhangs its origin.
    EXPECT_EQ(DarkPixels(other.dpy(), hwnd, 0, 0, 98, 40), 0) << "nothing left of x";
    // Row 9 is left unchecked, as slack for the same reason.
    EXPECT_EQ(DarkPixels(other.dpy(), hwnd, 100, 0, 100, 9), 0) << "nothing above y";
}

}  // namespace
}  // namespace formstest
