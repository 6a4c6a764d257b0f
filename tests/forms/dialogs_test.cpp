// Message boxes: text, title, icon, and every way of closing them, driven from a timer while the box's
// own loop runs.
#include <string>

#include "forms/fixture.h"
#include "platform/timers.h"

namespace formstest {
namespace {

// The box's icon sits at (12,12) and is 32 pixels square. Its text starts at 2·12 + 32 = 56, and
// the button lies 12 pixels above the bottom edge.
constexpr int kMargin = 12;      // the box's layout, as drawn
constexpr int kIconSize = 32;

struct BoxGeometry {
    Window window = 0;
    int width = 0, height = 0;
    // Root coordinates, which XTest pointer motion needs.
    int rootX = 0, rootY = 0;
};

// If the attributes cannot be read, the window is still set but the sizes and position stay zero.
BoxGeometry Geometry(Display* dpy, Window w) {
    BoxGeometry g;
    g.window = w;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, w, &attrs)) return g;
    g.width = attrs.width;
    g.height = attrs.height;
    Window child;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &g.rootX, &g.rootY, &child);
    return g;
}

// True only for the focus window itself, not for any of its children.
bool HasFocus(Display* dpy, Window w) {
    Window focus;
    int revert;
    XGetInputFocus(dpy, &focus, &revert);
    return focus == w;
}

// Runs MsgBox while a timer hands the showing box to `drive` until drive reports it has acted; gives up
// (closing the box itself) after a deadline that only a hang misses, so a failing test cannot hang.
struct Driven {
    int result = 0;
    bool acted = false;
    bool gaveUp = false;
};

Driven RunBox(std::string_view prompt, int style, std::string_view title,
              const std::function<bool(Window)>& drive) {
    // MsgBox runs its own loop. The 10 ms timer is therefore the only place test code runs while
    // the box is up.
    Driven d;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    const platform::TimerId timer = platform::CreateTimer([&] {
        const Window box = static_cast<Window>(platform::CurrentMessageBoxWindow());
        // Ticks before the box exists, and after it has closed, do nothing.
        if (box == 0) return;
        // The deadline applies even after drive has acted. A box that ignores the action is closed
        // and reported as gaveUp.
        if (std::chrono::steady_clock::now() > deadline) {
            d.gaveUp = true;
            platform::SendMessageA(static_cast<platform::HWND>(box), platform::WM_CLOSE, 0, 0);
            return;
        }
        // When drive returns false, the next tick tries again. Once it returns true, it is never
        // called again.
        if (!d.acted) d.acted = drive(box);
    });
    platform::StartTimer(timer, 10);
    d.result = platform::MsgBox(prompt, style, title);
    // Destroying the timer after MsgBox returns keeps the callback from touching d and deadline
    // after RunBox ends.
    platform::DestroyTimer(timer);
    return d;
}

class MessageBoxes : public FormsTest {};

TEST_F(MessageBoxes, EnterOrEscAtTheKeyboardClosesTheBox) {
    for (KeySym key : {XK_Return, XK_Escape}) {
        testsupport::OtherClient other;
        const Driven d = RunBox("Devam?", platform::vbOKOnly, "Soru", [&](Window box) {
            if (!HasFocus(other.dpy(), box)) return false;  // the box takes the focus once mapped
            const KeyCode code = XKeysymToKeycode(other.dpy(), key);
            XTestFakeKeyEvent(other.dpy(), code, True, 0);
            XTestFakeKeyEvent(other.dpy(), code, False, 0);
            XSync(other.dpy(), False);
            return true;
        });
        EXPECT_TRUE(d.acted) << XKeysymToString(key);
        EXPECT_FALSE(d.gaveUp) << XKeysymToString(key);
        // Both keys must return OK from an OK-only box.
        EXPECT_EQ(d.result, platform::vbOK);
        // After closing, no box is current.
        EXPECT_EQ(platform::CurrentMessageBoxWindow(), 0);
    }
}

TEST_F(MessageBoxes, ACloseRequestClosesItAndTheTitleDefaultsToTheAppTitle) {
    struct Case {
        std::string title;
        std::string expectedCaption;
    };
    platform::App.Title = "Tavirmo Sanal Tur";
    for (const Case& c : {Case{"", "Tavirmo Sanal Tur"}, Case{"Fatal Error In Tavirmo Sanal Tur",
                                                              "Fatal Error In Tavirmo Sanal Tur"}}) {
        testsupport::OtherClient other;
        Window found = 0;
        const Driven d = RunBox("Hata Oluştu - 0212 555 00 00 Telefona bildire bildirebilirsiniz?", 0, c.title,
                                [&](Window box) {
                                    // The prompt is readable while the box shows; after closing,
                                    // it is empty again.
                                    EXPECT_EQ(platform::CurrentMessageBoxPrompt(),
                                              "Hata Oluştu - 0212 555 00 00 Telefona bildire bildirebilirsiniz?");
                                    found = other.FindByCaption(c.expectedCaption);
                                    SendCloseRequest(other.dpy(), static_cast<platform::HWND>(box));
                                    return true;
                                });
        EXPECT_FALSE(d.gaveUp);
        EXPECT_EQ(d.result, platform::vbOK);
        EXPECT_NE(found, 0u) << "caption " << c.expectedCaption;
        EXPECT_EQ(platform::CurrentMessageBoxPrompt(), "");
    }
    // App.Title is reset so later tests see an empty title.
    platform::App.Title.clear();
}

TEST_F(MessageBoxes, ABoxThatAnotherClientDestroysReturns) {
    testsupport::OtherClient other;
    // The box is destroyed from outside. MsgBox must still return OK, not wait until the deadline.
    const Driven d = RunBox("Oluştu", 0, "", [&](Window box) {
        XDestroyWindow(other.dpy(), box);
        XSync(other.dpy(), False);
        return true;
    });
    EXPECT_FALSE(d.gaveUp);
    EXPECT_EQ(d.result, platform::vbOK);
}

TEST_F(MessageBoxes, AClickOnOkClosesTheBox) {
    testsupport::OtherClient other;
    const Driven d = RunBox("Tamam mı?", 0, "Soru", [&](Window box) {
        if (!HasFocus(other.dpy(), box)) return false;
        const BoxGeometry g = Geometry(other.dpy(), box);
        // The pointer is centred horizontally, 11 pixels above the bottom margin. A box 200 high
        // at rootY 100 gives y = 100 + 200 − 12 − 11 = 277.
        const int x = g.rootX + g.width / 2, y = g.rootY + g.height - kMargin - 11;  // middle of the button
        XTestFakeMotionEvent(other.dpy(), -1, x, y, 0);
        XTestFakeButtonEvent(other.dpy(), 1, True, 0);
        XTestFakeButtonEvent(other.dpy(), 1, False, 0);
        XSync(other.dpy(), False);
        return true;
    });
    EXPECT_TRUE(d.acted);
    EXPECT_FALSE(d.gaveUp);
}

TEST_F(MessageBoxes, TheCriticalStyleShowsARedDiscWithAWhiteCross) {
    struct Case {
        int style;
        bool icon;
    };
    for (const Case& c : {Case{platform::vbCritical, true}, Case{platform::vbOKOnly, false}}) {
        testsupport::OtherClient other;
        unsigned long centre = 0, rim = 0;
        int textDark = 0;
        const Driven d = RunBox("Fatal Error: Could not retrieve pixel format!", c.style, "", [&](Window box) {
            const auto h = static_cast<platform::HWND>(box);
            // The rim sample is (28,15), near the top of the disc. The centre sample is (28,28),
            // the middle of the icon square.
            rim = PixelAt(other.dpy(), h, kMargin + kIconSize / 2, kMargin + 3);
            centre = PixelAt(other.dpy(), h, kMargin + kIconSize / 2, kMargin + kIconSize / 2);
            const int textLeft = 2 * kMargin + kIconSize;  // right of where the icon would be
            // Dark pixels are counted in the band right of the icon area and as tall as the icon,
            // which is where the prompt's first line lies.
            textDark = DarkPixels(other.dpy(), h, textLeft, 0, Geometry(other.dpy(), box).width - textLeft,
                                  kMargin + kIconSize);
            // Keep trying until the icon, or the text when there is no icon, has been painted.
            if (c.icon && rim != 0xE02020) return false;  // not painted yet
            if (!c.icon && textDark < 20) return false;
            SendCloseRequest(other.dpy(), h);
            return true;
        });
        EXPECT_FALSE(d.gaveUp) << "style " << c.style;
        if (c.icon) {
            EXPECT_EQ(rim, 0xE02020ul);
            EXPECT_EQ(centre, 0xFFFFFFul);
        } else {
            EXPECT_NE(rim, 0xE02020ul);
        }
        EXPECT_GT(textDark, 20) << "the prompt is drawn";
    }
}

TEST_F(MessageBoxes, ALongPromptWrapsIntoSeveralLines) {
    std::string longText;
    // Forty repeats of a 17-character phrase give a 680-character prompt.
    for (int i = 0; i < 40; ++i) longText += "Ekran Koruyucusu ";
    testsupport::OtherClient other;
    BoxGeometry shortBox, longBox;
    auto measure = [&](BoxGeometry& g) {
        return [&](Window box) {
            g = Geometry(other.dpy(), box);
            SendCloseRequest(other.dpy(), static_cast<platform::HWND>(box));
            return true;
        };
    };
    RunBox("Ekran Koruyucusu", 0, "Kısa", measure(shortBox));
    RunBox(longText, 0, "Uzun", measure(longBox));
    const platform::FontSpec boxFont{"MS Sans Serif", 8.25f, false, false};
    // No wider than a quarter of the one-line width, and at least 30 pixels taller than the
    // one-line box.
    EXPECT_LE(longBox.width, platform::MeasureText(boxFont, longText).width / 4) << "wrapped, not one wide line";
    EXPECT_GE(longBox.height, shortBox.height + 3 * 10) << "several lines high";
}

TEST(MessageBoxFont, CoversTheTurkishPrompts) {
    // The same font spec the wrap test measures with. Every Turkish letter in the prompts must
    // have a glyph in it.
    const platform::FontSpec font{"MS Sans Serif", 8.25f, false, false};
    EXPECT_TRUE(platform::FontCoversText(font, "Hata Oluştu - Telefona bildire bildirebilirsiniz?"));
    EXPECT_TRUE(platform::FontCoversText(font, "Yardım Çıkış Koruyucusu ĞğİıŞşÖöÜü"));
}

}  // namespace
}  // namespace formstest
