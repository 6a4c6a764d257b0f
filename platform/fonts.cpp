// Fonts through fontconfig and Xft. The Windows names the program asks for are replaced by the
// metric-compatible Liberation families before fontconfig matches; any other name goes to fontconfig
// as it stands.
#include "platform/fonts.h"

#include <X11/Xft/Xft.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <strings.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "platform/colour.h"
#include "platform/display.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr double kDefaultDpi = 96.0;
constexpr double kPointsPerInch = 72.0;

struct Substitution {
    const char* windowsName;
    const char* family;
};

// Windows fonts and the free families with the same metrics.
constexpr Substitution kSubstitutions[] = {
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

std::string FamilyFor(const std::string& name) {
    for (const auto& s : kSubstitutions) {
        if (strcasecmp(name.c_str(), s.windowsName) == 0) return s.family;
    }
    return name;
}

using FontKey = std::tuple<std::string, double, bool, bool>;  // by pixel size: the DPI may change

struct FontState {
    std::map<FontKey, FcPattern*> matches;   // fontconfig's choice, without a display
    // Kept for the open connection only.
    std::map<FontKey, XftFont*> opened;      // the same, opened on the display
    std::optional<double> dpi;               // read from the connection's resources
};

FontState& State() {
    static FontState state;
    return state;
}

// The fonts go with the connection they were opened on, and the next one may carry another DPI.
// Xft keeps closed fonts for reuse and would free them only from its own close-display hook, after
// libXrender has let go of the connection; freeing their glyph sets then makes libXrender note the
// closing connection again, and a later connection at the same address would inherit that stale
// note and wait forever for a reply. So the fonts are freed now, while the connection is whole.
void ForgetConnection() {
    auto& s = State();
    if (!s.opened.empty()) {
        FcPattern* keepNoClosedFonts = FcPatternCreate();
        FcPatternAddInteger(keepNoClosedFonts, XFT_MAX_UNREF_FONTS, 0);
        XftDefaultSet(Dpy(), keepNoClosedFonts);  // takes the pattern; the connection's last settings
    }
    for (auto& [key, xft] : s.opened)
        if (xft) XftFontClose(Dpy(), xft);
    s.opened.clear();
    s.dpi.reset();
}

double PixelSize(const FontSpec& font) { return font.sizePoints * ScreenDpi() / kPointsPerInch; }

FontKey KeyOf(const FontSpec& font) { return {font.name, PixelSize(font), font.bold, font.italic}; }

FcPattern* RequestPattern(const FontSpec& font) {
    FcPattern* p = FcPatternCreate();
    const std::string family = FamilyFor(font.name);
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddDouble(p, FC_PIXEL_SIZE, PixelSize(font));
    FcPatternAddInteger(p, FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    return p;
}

// The matched pattern (fontconfig only; works without an X connection).
FcPattern* Match(const FontSpec& font) {
    auto& cache = State().matches;
    const FontKey key = KeyOf(font);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    FcInit();
    FcPattern* request = RequestPattern(font);
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, request, &result);
    FcPatternDestroy(request);
    cache[key] = match;
    return match;
}

XftFont* Open(const FontSpec& font) {
    if (!DisplayOpen()) return nullptr;
    auto& s = State();
    const FontKey key = KeyOf(font);
    if (auto it = s.opened.find(key); it != s.opened.end()) return it->second;
    FcPattern* request = RequestPattern(font);
    FcResult result;
    FcPattern* match = XftFontMatch(Dpy(), ScreenNumber(), request, &result);
    FcPatternDestroy(request);
    ForgetAtClose(ForgetConnection);
    XftFont* xft = match ? XftFontOpenPattern(Dpy(), match) : nullptr;  // takes the pattern
    if (!xft && match) FcPatternDestroy(match);
    s.opened[key] = xft;
    return xft;
}

}  // namespace

double ScreenDpi() {
    if (!DisplayOpen()) return kDefaultDpi;
    auto& s = State();
    if (s.dpi) return *s.dpi;
    // Xlib reads the server's resources once, when the connection opens.
    const char* resources = XResourceManagerString(Dpy());
    double dpi = kDefaultDpi;
    if (resources) {
        XrmInitialize();
        XrmDatabase db = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value;
        if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
            const double v = std::strtod(value.addr, nullptr);
            if (v > 0) dpi = v;
        }
        if (db) XrmDestroyDatabase(db);
    }
    ForgetAtClose(ForgetConnection);
    s.dpi = dpi;
    return dpi;
}

std::string ResolvedFamily(const FontSpec& font) {
    FcPattern* match = Match(font);
    FcChar8* family = nullptr;
    if (!match || FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch) return {};
    return reinterpret_cast<const char*>(family);
}

bool FontCoversText(const FontSpec& font, std::string_view utf8) {
    FcPattern* match = Match(font);
    FcCharSet* charset = nullptr;
    if (!match || FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
    for (char32_t cp : DecodeUtf8(utf8)) {
        if (cp < 0x20) continue;  // control characters draw nothing
        if (!FcCharSetHasChar(charset, cp)) return false;
    }
    return true;
}

TextExtent MeasureText(const FontSpec& font, std::string_view utf8) {
    TextExtent extent;
    XftFont* xft = Open(font);
    if (!xft) return extent;
    extent.ascent = xft->ascent;
    extent.height = xft->ascent + xft->descent;
    if (!utf8.empty()) {
        XGlyphInfo info;
        XftTextExtentsUtf8(Dpy(), xft, reinterpret_cast<const FcChar8*>(utf8.data()),
                           static_cast<int>(utf8.size()), &info);
        extent.width = info.xOff;
    }
    return extent;
}

void DrawText(HWND hwnd, const FontSpec& font, int x, int y, unsigned long rgb, std::string_view utf8) {
    XftFont* xft = Open(font);
    if (!xft || utf8.empty() || hwnd == 0) return;
    Display* dpy = Dpy();
    ErrorTrap trap;  // the window may belong to a client that just went away
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, static_cast<Window>(static_cast<std::uint32_t>(hwnd)), &attrs)) return;
    XftDraw* draw = XftDrawCreate(dpy, static_cast<Window>(static_cast<std::uint32_t>(hwnd)), attrs.visual,
                                  attrs.colormap);
    if (!draw) return;
    XRenderColor colour;
    SetChannels(colour, rgb);
    colour.alpha = 0xFFFF;
    XftColor xftColour;
    if (XftColorAllocValue(dpy, attrs.visual, attrs.colormap, &colour, &xftColour)) {
        XftDrawStringUtf8(draw, &xftColour, xft, x, y + xft->ascent, reinterpret_cast<const FcChar8*>(utf8.data()),
                          static_cast<int>(utf8.size()));
        XftColorFree(dpy, attrs.visual, attrs.colormap, &xftColour);
    }
    XftDrawDestroy(draw);
}

}  // namespace platform
