/*
 * Provides the Windows device-context, pixel-format, rendering-context and palette calls on top of
 * GLX and Xlib, keeping all state in the one file-wide GlState. Handles are indices built by
 * MakeHandle with a tag per kind and read back by HandleIndex; a negative or out-of-range index
 * means an unknown handle. A program gets a device context for its window, picks a format with
 * ChoosePixelFormat, fixes it once with SetPixelFormat, and only then can create, bind and swap a
 * context. ChoosePixelFormat filters GLX's candidates with FitsWindow and Matches and ranks them
 * with Cost. LoadConfigs reads the configuration list lazily, and ForgetConnection drops it with
 * the connection.
 */
#include "platform/gl.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/colour.h"
#include "platform/display.h"
#include "platform/windows.h"

namespace platform {
namespace {

// One tag for each of the three handle kinds; each Find* function passes its own tag to
// HandleIndex along with the handle.
constexpr std::uint8_t kDcTag = 0x44;
constexpr std::uint8_t kContextTag = 0x47;
constexpr std::uint8_t kPaletteTag = 0x50;
// CreatePalette clamps a palette's palNumEntries to this.
constexpr int kMaxPaletteEntries = 256;
constexpr WORD kDescriptorVersion = 1;

// One per window, made by GetDC and found again by searching for hwnd; its position in gs.dcs is
// the handle's index.
struct DeviceContext {
    HWND hwnd = 0;
    int pixelFormat = 0;     // 1-based index into the screen's configurations, 0: none yet
    HPALETTE palette = 0;
    Colormap colormap = 0;   // made by RealizePalette on a display with a colour table
};

struct GlState {
    std::vector<DeviceContext> dcs;        // by handle index
    std::vector<GLXContext> contexts;      // by handle index; nullptr once deleted
    std::deque<LOGPALETTE> palettes;       // by handle index; a deque keeps entries in place
    bool configsRead = false;              // the two below are read for the open connection
    bool haveGlx = false;
    std::vector<GLXFBConfig> configs;      // the screen's framebuffer configurations, in GLX's order
};

// The one state that every function in the file reads and changes.
GlState gs;

// The device contexts, rendering contexts and configurations all belong to the connection: the contexts
// are destroyed with it, and the next connection reads its own configurations and gets device contexts
// for its own windows. Palettes are the program's own data and stay.
void ForgetConnection() {
    // Releases the current context first, so glXDestroyContext below never destroys one that is
    // still bound.
    if (glXGetCurrentContext()) glXMakeCurrent(Dpy(), None, nullptr);
    for (GLXContext context : gs.contexts)
        if (context) glXDestroyContext(Dpy(), context);
    // Emptying the vectors leaves every DC and context handle already given out pointing past the
    // end, so the Find functions return nullptr for them.
    gs.dcs.clear();
    gs.contexts.clear();
    gs.configsRead = false;
    gs.haveGlx = false;
    gs.configs.clear();
}

// GLX and the configuration list, read once per connection.
bool LoadConfigs() {
    Display* dpy = Dpy();
    if (!dpy) return false;
    // Later calls on the same connection return the cached answer, including a cached false when
    // GLX is absent.
    if (gs.configsRead) return gs.haveGlx;
    // Registers the reset to run when the connection closes, so a later connection reads its own
    // configurations.
    ForgetAtClose(ForgetConnection);
    gs.configsRead = true;
    int errorBase = 0, eventBase = 0;
    gs.haveGlx = glXQueryExtension(dpy, &errorBase, &eventBase);
    if (!gs.haveGlx) return false;
    int count = 0;
    // This is the full, unfiltered list: pixel-format numbers are 1-based positions in it, so its
    // order must stay as GLX gives it.
    GLXFBConfig* list = glXGetFBConfigs(dpy, ScreenNumber(), &count);
    if (list) {
        // Copied because XFree releases the array; a null list leaves configs empty, which puts
        // every format number out of range.
        gs.configs.assign(list, list + count);
        XFree(list);
    }
    return gs.haveGlx;
}

DeviceContext* FindDc(HDC hdc) {
    // The returned pointer points into a vector, so a later push_back in GetDC can move it; do not
    // hold it across that.
    const std::int32_t index = HandleIndex(kDcTag, hdc);
    if (index < 0 || index >= static_cast<std::int32_t>(gs.dcs.size())) return nullptr;
    return &gs.dcs[index];
}

GLXContext FindContext(HGLRC handle) {
    const std::int32_t index = HandleIndex(kContextTag, handle);
    if (index < 0 || index >= static_cast<std::int32_t>(gs.contexts.size())) return nullptr;
    // Also returns nullptr for a deleted context, whose slot wglDeleteContext sets to nullptr.
    return gs.contexts[index];
}

LOGPALETTE* FindPalette(HPALETTE handle) {
    const std::int32_t index = HandleIndex(kPaletteTag, handle);
    if (index < 0 || index >= static_cast<std::int32_t>(gs.palettes.size())) return nullptr;
    // Because the container is a deque, pointers handed out by PaletteEntries stay valid across
    // later CreatePalette calls.
    return &gs.palettes[index];
}

int Attrib(GLXFBConfig config, int attribute) {
    // Gives 0 if the query fails, since value keeps its initial 0; callers read that as the
    // attribute being absent.
    int value = 0;
    glXGetFBConfigAttrib(Dpy(), config, attribute, &value);
    return value;
}

// The window's visual, or nothing when the window is gone.
std::optional<XVisualInfo> WindowVisual(HWND hwnd) {
    XWindowAttributes attrs;
    // A failed call and a trapped X error both count as the window being gone.
    ErrorTrap trap;
    if (!XGetWindowAttributes(Dpy(), hwnd, &attrs) || trap.Failed()) return std::nullopt;
    // Only the fields that FitsWindow and RealizePalette read are filled; the rest stay zero.
    XVisualInfo info{};
    info.visual = attrs.visual;
    info.visualid = XVisualIDFromVisual(attrs.visual);
    info.depth = attrs.depth;
    info.c_class = attrs.visual->c_class;
    info.red_mask = attrs.visual->red_mask;
    info.green_mask = attrs.visual->green_mask;
    info.blue_mask = attrs.visual->blue_mask;
    return info;
}

// Unfit cannot draw to the window; SameLayout is another visual the window can still show;
// SameVisual is the window's own, which Cost prefers.
enum class Fit { Unfit, SameLayout, SameVisual };

// Whether a configuration can draw to a window of the given visual: its own visual is the window's, or
// one with the same depth, class and pixel layout (X treats such windows alike).
Fit FitsWindow(GLXFBConfig config, const XVisualInfo& window) {
    // Configurations that cannot render to windows are ruled out before any visual is fetched.
    if (!(Attrib(config, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT)) return Fit::Unfit;
    // This attribute check settles the common case without asking for the visual.
    if (static_cast<VisualID>(Attrib(config, GLX_VISUAL_ID)) == window.visualid) return Fit::SameVisual;
    // The caller owns the returned XVisualInfo, and it is freed below on every path that got one.
    XVisualInfo* vi = glXGetVisualFromFBConfig(Dpy(), config);
    if (!vi) return Fit::Unfit;
    Fit fit = Fit::Unfit;
    if (vi->visualid == window.visualid)
        fit = Fit::SameVisual;
    else if (vi->depth == window.depth && vi->c_class == window.c_class && vi->red_mask == window.red_mask &&
             vi->green_mask == window.green_mask && vi->blue_mask == window.blue_mask)
        fit = Fit::SameLayout;
    XFree(vi);
    return fit;
}

int ColourBits(GLXFBConfig config) {
    // For RGBA, only red, green and blue count, so alpha is excluded: 8/8/8 with 8 alpha gives 24.
    // A colour-index configuration gives its whole buffer size.
    if (Attrib(config, GLX_RENDER_TYPE) & GLX_RGBA_BIT)
        return Attrib(config, GLX_RED_SIZE) + Attrib(config, GLX_GREEN_SIZE) + Attrib(config, GLX_BLUE_SIZE);
    return Attrib(config, GLX_BUFFER_SIZE);
}

// Sums all four accumulation channels: 16 each gives 64.
int AccumBits(GLXFBConfig config) {
    return Attrib(config, GLX_ACCUM_RED_SIZE) + Attrib(config, GLX_ACCUM_GREEN_SIZE) +
           Attrib(config, GLX_ACCUM_BLUE_SIZE) + Attrib(config, GLX_ACCUM_ALPHA_SIZE);
}

bool Matches(GLXFBConfig config, const PIXELFORMATDESCRIPTOR& want) {
    // A colour-index descriptor needs a colour-index configuration; any other pixel type is
    // treated as RGBA.
    const int renderBit = want.iPixelType == PFD_TYPE_COLORINDEX ? GLX_COLOR_INDEX_BIT : GLX_RGBA_BIT;
    if (!(Attrib(config, GLX_RENDER_TYPE) & renderBit)) return false;
    // Double buffering and stereo are required only when asked for; a configuration that has them
    // unasked still matches and is only ranked lower by Cost.
    if ((want.dwFlags & PFD_DOUBLEBUFFER) && !Attrib(config, GLX_DOUBLEBUFFER)) return false;
    if ((want.dwFlags & PFD_STEREO) && !Attrib(config, GLX_STEREO)) return false;
    // Every size is a minimum, so more than asked passes: a 24-bit depth buffer matches a request
    // for 16.
    return ColourBits(config) >= want.cColorBits && Attrib(config, GLX_ALPHA_SIZE) >= want.cAlphaBits &&
           Attrib(config, GLX_DEPTH_SIZE) >= want.cDepthBits &&
           Attrib(config, GLX_STENCIL_SIZE) >= want.cStencilBits && AccumBits(config) >= want.cAccumBits &&
           Attrib(config, GLX_AUX_BUFFERS) >= want.cAuxBuffers;
}

// Lower is better: the window's own visual, no slow caveat, the buffering asked for, no multisampling,
// then the least to spare over what was asked.
auto Cost(GLXFBConfig config, const PIXELFORMATDESCRIPTOR& want, Fit fit) {
    // A double buffer or stereo that was not asked for counts as a penalty, not a mismatch.
    const bool unaskedDouble = !(want.dwFlags & PFD_DOUBLEBUFFER) && Attrib(config, GLX_DOUBLEBUFFER);
    const bool unaskedStereo = !(want.dwFlags & PFD_STEREO) && Attrib(config, GLX_STEREO);
    // Tuples compare field by field, so an earlier field outweighs every later one: any
    // configuration on the window's own visual beats every SameLayout one, whatever its spare
    // bits. The differences are never negative, because only configurations that passed Matches
    // get here.
    return std::make_tuple(fit != Fit::SameVisual, Attrib(config, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG,
                           unaskedDouble || unaskedStereo, Attrib(config, GLX_SAMPLE_BUFFERS) > 0,
                           ColourBits(config) - want.cColorBits, Attrib(config, GLX_DEPTH_SIZE) - want.cDepthBits,
                           Attrib(config, GLX_STENCIL_SIZE) - want.cStencilBits,
                           AccumBits(config) - want.cAccumBits, Attrib(config, GLX_AUX_BUFFERS));
}

// Position of the lowest set bit, so 0xFF0000 gives 16; an empty mask gives 0 rather than the word
// width.
BYTE ShiftOf(unsigned long mask) { return mask ? static_cast<BYTE>(std::countr_zero(mask)) : 0; }

void Describe(GLXFBConfig config, PIXELFORMATDESCRIPTOR& pfd) {
    // Resets every field first, so anything not set below reads as zero.
    pfd = PIXELFORMATDESCRIPTOR{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = kDescriptorVersion;
    const int drawable = Attrib(config, GLX_DRAWABLE_TYPE);
    const bool rgba = Attrib(config, GLX_RENDER_TYPE) & GLX_RGBA_BIT;
    pfd.dwFlags = PFD_SUPPORT_OPENGL;
    if (drawable & GLX_WINDOW_BIT) pfd.dwFlags |= PFD_DRAW_TO_WINDOW;
    if (drawable & GLX_PIXMAP_BIT) pfd.dwFlags |= PFD_DRAW_TO_BITMAP;
    if (Attrib(config, GLX_DOUBLEBUFFER)) pfd.dwFlags |= PFD_DOUBLEBUFFER;
    if (Attrib(config, GLX_STEREO)) pfd.dwFlags |= PFD_STEREO;
    pfd.iPixelType = rgba ? PFD_TYPE_RGBA : PFD_TYPE_COLORINDEX;
    pfd.cColorBits = static_cast<BYTE>(ColourBits(config));
    pfd.cRedBits = static_cast<BYTE>(Attrib(config, GLX_RED_SIZE));
    pfd.cGreenBits = static_cast<BYTE>(Attrib(config, GLX_GREEN_SIZE));
    pfd.cBlueBits = static_cast<BYTE>(Attrib(config, GLX_BLUE_SIZE));
    pfd.cAlphaBits = static_cast<BYTE>(Attrib(config, GLX_ALPHA_SIZE));
    // The shifts and the palette need come from the configuration's visual; without one, the
    // shifts stay 0.
    if (XVisualInfo* vi = glXGetVisualFromFBConfig(Dpy(), config)) {
        pfd.cRedShift = ShiftOf(vi->red_mask);
        pfd.cGreenShift = ShiftOf(vi->green_mask);
        pfd.cBlueShift = ShiftOf(vi->blue_mask);
        const unsigned long colour = vi->red_mask | vi->green_mask | vi->blue_mask;
        // Alpha sits just above the highest colour bit: masks 0xFF0000, 0xFF00 and 0xFF join to a
        // bit width of 24, so the alpha shift is 24.
        if (pfd.cAlphaBits && colour) pfd.cAlphaShift = static_cast<BYTE>(std::bit_width(colour));
        // A visual with a colour table needs the program's palette realised into it.
        if (vi->c_class == PseudoColor || vi->c_class == GrayScale || vi->c_class == StaticColor) pfd.dwFlags |= PFD_NEED_PALETTE;
        XFree(vi);
    }
    // A colour-index configuration needs a palette whether or not it has a visual.
    if (!rgba) pfd.dwFlags |= PFD_NEED_PALETTE;
    // The BYTE casts keep only the low 8 bits of larger sums.
    pfd.cAccumBits = static_cast<BYTE>(AccumBits(config));
    pfd.cAccumRedBits = static_cast<BYTE>(Attrib(config, GLX_ACCUM_RED_SIZE));
    pfd.cAccumGreenBits = static_cast<BYTE>(Attrib(config, GLX_ACCUM_GREEN_SIZE));
    pfd.cAccumBlueBits = static_cast<BYTE>(Attrib(config, GLX_ACCUM_BLUE_SIZE));
    pfd.cAccumAlphaBits = static_cast<BYTE>(Attrib(config, GLX_ACCUM_ALPHA_SIZE));
    pfd.cDepthBits = static_cast<BYTE>(Attrib(config, GLX_DEPTH_SIZE));
    pfd.cStencilBits = static_cast<BYTE>(Attrib(config, GLX_STENCIL_SIZE));
    pfd.cAuxBuffers = static_cast<BYTE>(Attrib(config, GLX_AUX_BUFFERS));
    pfd.iLayerType = PFD_MAIN_PLANE;
}

// The configurations GLX itself finds for the descriptor's simple minimums: every one that Matches can
// accept is among them, and usually a few dozen of the hundreds a renderer offers.
std::vector<GLXFBConfig> Candidates(const PIXELFORMATDESCRIPTOR& want) {
    // Double buffering and stereo are required when asked and otherwise left to GLX. Colour and
    // accumulation totals are not passed at all; Matches and Cost check them from the summed
    // channels.
    const int attributes[] = {
        GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
        GLX_RENDER_TYPE, want.iPixelType == PFD_TYPE_COLORINDEX ? GLX_COLOR_INDEX_BIT : GLX_RGBA_BIT,
        GLX_DOUBLEBUFFER, (want.dwFlags & PFD_DOUBLEBUFFER) ? True : static_cast<int>(GLX_DONT_CARE),
        GLX_STEREO, (want.dwFlags & PFD_STEREO) ? True : static_cast<int>(GLX_DONT_CARE),
        GLX_ALPHA_SIZE, want.cAlphaBits,
        GLX_DEPTH_SIZE, want.cDepthBits,
        GLX_STENCIL_SIZE, want.cStencilBits,
        GLX_AUX_BUFFERS, want.cAuxBuffers,
        GLX_TRANSPARENT_TYPE, static_cast<int>(GLX_DONT_CARE),
        None};
    int count = 0;
    // A null list or a zero count gives an empty vector, and ChoosePixelFormat then returns 0.
    GLXFBConfig* list = glXChooseFBConfig(Dpy(), ScreenNumber(), attributes, &count);
    std::vector<GLXFBConfig> out;
    if (list) {
        out.assign(list, list + count);
        XFree(list);
    }
    return out;
}

// A configuration's 1-based index in the screen's list, 0 when it is not there.
int IndexOf(GLXFBConfig config) {
    // If the candidate's handle is not in the list, its FBCONFIG_ID is compared against each entry
    // instead.
    const auto it = std::find(gs.configs.begin(), gs.configs.end(), config);
    if (it != gs.configs.end()) return static_cast<int>(it - gs.configs.begin()) + 1;
    const int id = Attrib(config, GLX_FBCONFIG_ID);
    for (size_t i = 0; i < gs.configs.size(); ++i)
        if (Attrib(gs.configs[i], GLX_FBCONFIG_ID) == id) return static_cast<int>(i) + 1;
    // A 0 makes ChoosePixelFormat skip the candidate, since 0 can never be passed to
    // SetPixelFormat.
    return 0;
}

}  // namespace

HDC GetDC(HWND hwnd) {
    // Windows of other clients get 0.
    if (!IsOwnWindow(hwnd)) return 0;
    // A window keeps one device context: asking again returns the same handle, with its pixel
    // format and palette.
    for (size_t i = 0; i < gs.dcs.size(); ++i)
        if (gs.dcs[i].hwnd == hwnd) return MakeHandle(kDcTag, static_cast<std::uint32_t>(i));
    // Registered so the DC list is cleared with the connection.
    ForgetAtClose(ForgetConnection);
    gs.dcs.push_back(DeviceContext{hwnd});
    return MakeHandle(kDcTag, static_cast<std::uint32_t>(gs.dcs.size() - 1));
}

HWND WindowFromDC(HDC hdc) {
    const DeviceContext* dc = FindDc(hdc);
    return dc ? dc->hwnd : 0;
}

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd) {
    const DeviceContext* dc = FindDc(hdc);
    // Every failure, including a display without GLX, returns 0, which is never a valid 1-based
    // format.
    if (!dc || !pfd || !LoadConfigs()) return 0;
    const std::optional<XVisualInfo> visual = WindowVisual(dc->hwnd);
    if (!visual) return 0;
    int best = 0;
    // Default-constructed, but compared only once best is nonzero, so its initial value is never
    // used.
    decltype(Cost(nullptr, *pfd, Fit::Unfit)) bestCost{};
    for (const GLXFBConfig config : Candidates(*pfd)) {
        const Fit fit = FitsWindow(config, *visual);
        if (fit == Fit::Unfit || !Matches(config, *pfd)) continue;
        // When double buffering was not asked for, a single-buffered configuration on the window's
        // visual starts (0, 0, 0, …) and beats a double-buffered one's (0, 0, 1, …).
        const auto cost = Cost(config, *pfd, fit);
        const int index = IndexOf(config);
        // Of equal costs, the one GLX lists first, whatever order the candidates came in.
        if (index != 0 && (best == 0 || cost < bestCost || (cost == bestCost && index < best))) {
            best = index;
            bestCost = cost;
        }
    }
    return best;
}

BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR*) {
    DeviceContext* dc = FindDc(hdc);
    // The format must lie in 1 to configs.size().
    if (!dc || !LoadConfigs() || format < 1 || format > static_cast<int>(gs.configs.size())) return FALSE;
    // Once set, the format is fixed: setting the same one again succeeds, and any other fails.
    if (dc->pixelFormat) return dc->pixelFormat == format ? TRUE : FALSE;
    const std::optional<XVisualInfo> visual = WindowVisual(dc->hwnd);
    // Any configuration that FitsWindow accepts can be set, SameLayout included.
    if (!visual || FitsWindow(gs.configs[format - 1], *visual) == Fit::Unfit) return FALSE;
    dc->pixelFormat = format;
    HoldGeometryWhileHidden(dc->hwnd);
    // OpenGL draws the whole window from now on: a background the server paints on every expose would
    // flash, and would stand as a blank where a child window was until the next frame.
    SetBackgroundNone(dc->hwnd);
    return TRUE;
}

int GetPixelFormat(HDC hdc) {
    const DeviceContext* dc = FindDc(hdc);
    return dc ? dc->pixelFormat : 0;
}

int DescribePixelFormat(HDC hdc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd) {
    // A null descriptor asks only for the count.
    if (!FindDc(hdc) || !LoadConfigs()) return 0;
    const int count = static_cast<int>(gs.configs.size());
    if (!pfd) return count;
    // A buffer smaller than the full descriptor is refused rather than partly filled.
    if (format < 1 || format > count || bytes < sizeof(PIXELFORMATDESCRIPTOR)) return 0;
    Describe(gs.configs[format - 1], *pfd);
    return count;
}

HGLRC wglCreateContext(HDC hdc) {
    const DeviceContext* dc = FindDc(hdc);
    // Requires SetPixelFormat first; since pixelFormat is 1-based, the index below subtracts 1.
    if (!dc || !dc->pixelFormat || !LoadConfigs()) return 0;
    const GLXFBConfig config = gs.configs[dc->pixelFormat - 1];
    const int renderType = (Attrib(config, GLX_RENDER_TYPE) & GLX_RGBA_BIT) ? GLX_RGBA_TYPE : GLX_COLOR_INDEX_TYPE;
    ErrorTrap trap;
    // Asks for direct rendering with no shared context; an X error during creation shows up
    // through the trap.
    GLXContext context = glXCreateNewContext(Dpy(), config, renderType, nullptr, True);
    if (!context || trap.Failed()) return 0;
    // Slots are never reused, so each new context takes a new index, even after deletes.
    gs.contexts.push_back(context);
    return MakeHandle(kContextTag, static_cast<std::uint32_t>(gs.contexts.size() - 1));
}

BOOL wglMakeCurrent(HDC hdc, HGLRC handle) {
    if (!DisplayOpen()) return FALSE;
    ErrorTrap trap;
    // A zero context handle releases whatever is current and ignores hdc.
    if (handle == 0) return glXMakeCurrent(Dpy(), None, nullptr) && !trap.Failed() ? TRUE : FALSE;
    const DeviceContext* dc = FindDc(hdc);
    GLXContext context = FindContext(handle);
    // A DC without a pixel format is refused.
    if (!dc || !context || !dc->pixelFormat) return FALSE;
    return glXMakeCurrent(Dpy(), dc->hwnd, context) && !trap.Failed() ? TRUE : FALSE;
}

BOOL wglDeleteContext(HGLRC handle) {
    GLXContext context = FindContext(handle);
    if (!context || !DisplayOpen()) return FALSE;
    // Unbinds first, so the context is not destroyed while it is current.
    if (glXGetCurrentContext() == context) glXMakeCurrent(Dpy(), None, nullptr);
    glXDestroyContext(Dpy(), context);
    // The slot is set to nullptr rather than erased, so other contexts keep their indices; a
    // second delete finds nullptr and fails.
    gs.contexts[HandleIndex(kContextTag, handle)] = nullptr;
    return TRUE;
}

BOOL SwapBuffers(HDC hdc) {
    const DeviceContext* dc = FindDc(hdc);
    if (!dc || !dc->pixelFormat || !DisplayOpen()) return FALSE;
    glXSwapBuffers(Dpy(), dc->hwnd);  // an error about a vanished window is dropped
    return TRUE;
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette) return 0;
    // The layer keeps its own copy, so the caller's structure is not needed after this call.
    LOGPALETTE copy = *palette;
    copy.palNumEntries = std::min<WORD>(copy.palNumEntries, kMaxPaletteEntries);
    gs.palettes.push_back(copy);
    return MakeHandle(kPaletteTag, static_cast<std::uint32_t>(gs.palettes.size() - 1));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    DeviceContext* dc = FindDc(hdc);
    if (!dc || !FindPalette(palette)) return 0;
    // Returns the palette selected before, or 0 when there was none; an unknown palette leaves the
    // selection unchanged.
    return std::exchange(dc->palette, palette);
}

UINT RealizePalette(HDC hdc) {
    DeviceContext* dc = FindDc(hdc);
    // A missing DC or no selected palette gives 0.
    const LOGPALETTE* palette = dc ? FindPalette(dc->palette) : nullptr;
    if (!palette || !DisplayOpen()) return 0;
    const std::optional<XVisualInfo> visual = WindowVisual(dc->hwnd);
    // Only a visual with a writable colour table takes the palette; TrueColor shows colours as they are.
    if (!visual || (visual->c_class != PseudoColor && visual->c_class != GrayScale)) return 0;
    Display* dpy = Dpy();
    ErrorTrap trap;
    // The colormap is made once per DC with every cell writable, then reused by later
    // realisations.
    if (!dc->colormap) dc->colormap = XCreateColormap(dpy, dc->hwnd, visual->visual, AllocAll);
    // Stores no more entries than the visual's colormap has: a 256-entry palette on a 16-entry
    // visual stores 16.
    const int count = std::min<int>(palette->palNumEntries, visual->visual->map_entries);
    std::vector<XColor> colours(count);
    for (int i = 0; i < count; ++i) {
        const PALETTEENTRY& e = palette->palPalEntry[i];
        // Palette entry i goes to pixel value i.
        colours[i].pixel = static_cast<unsigned long>(i);
        colours[i].red = Channel16(e.peRed);
        colours[i].green = Channel16(e.peGreen);
        colours[i].blue = Channel16(e.peBlue);
        colours[i].flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(dpy, dc->colormap, colours.data(), count);
    XSetWindowColormap(dpy, dc->hwnd, dc->colormap);
    // The one trap covers the create, store and set calls, and an error in any of them gives 0.
    return trap.Failed() ? 0 : static_cast<UINT>(count);
}

// A pointer into the deque, valid for as long as the layer keeps the palette.
const LOGPALETTE* PaletteEntries(HPALETTE palette) { return FindPalette(palette); }

HPALETTE SelectedPalette(HDC hdc) {
    const DeviceContext* dc = FindDc(hdc);
    return dc ? dc->palette : 0;
}

}  // namespace platform
