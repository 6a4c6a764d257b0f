// FindWindowA: every top-level window of every client, mapped or not, by its exact caption.
#include "x11/layer_fixture.h"

#include <unistd.h>

namespace x11test {
namespace {

using testsupport::Child;

// What FindWindowA answers for the caption in a second process.
HWND FindFromAnotherProcess(const std::string& caption) {
    // The helper prints FindWindowA's answer as a number on its own line of stderr.
    Child child(SelfPath(), HelperArgs(), {{"TAVIRMO_X11_HELPER", "find"}, {"TAVIRMO_X11_CAPTION", caption}});
    EXPECT_EQ(child.Wait(), 0) << child.Stderr();
    const std::string out = child.Stderr();
    // The answer is the last line the helper wrote.
    const auto end = out.find_last_not_of('\n');
    // For stderr ending in "...\n123\n", end is at the 3 and start at the newline before the 1, so
    // the substring is "123"; with a single line, start is npos and the whole text is parsed.
    const auto start = out.find_last_of('\n', end);
    return static_cast<HWND>(std::stol(out.substr(start == std::string::npos ? 0 : start + 1)));
}

class FindWindowTest : public LayerTest {};

TEST_F(FindWindowTest, AnotherProcessFindsAnUnmappedWindowByItsExactCaptionOnly) {
    // The process id makes the caption unique to this run, so no other window can match it by
    // chance.
    const std::string caption = "Tavirmo Ekran Koruyucusu " + std::to_string(getpid());
    HWND hidden = Make(0, 0, 0, 100, 100);
    platform::SetWindowCaption(hidden, caption);
    XSync(platform::Dpy(), False);
    // The window is never shown, so the search has to cover unmapped top-level windows.
    ASSERT_FALSE(platform::IsWindowVisible(hidden));

    EXPECT_EQ(FindFromAnotherProcess(caption), hidden);
    std::string lower = caption;
    lower[0] = 't';
    std::string oneCharOff = caption;
    oneCharOff.back() = oneCharOff.back() == '0' ? '1' : '0';
    // Each miss differs from the caption in one way: the case of the first letter, the last digit,
    // one character shorter, one character longer; all of them must give 0.
    for (const std::string& miss : {lower, oneCharOff, caption.substr(0, caption.size() - 1), caption + "x"}) {
        SCOPED_TRACE(miss);
        EXPECT_EQ(FindFromAnotherProcess(miss), 0);
    }
}

TEST_F(FindWindowTest, CaptionsBeyondLatin1AreComparedAsUtf8) {
    // Ğ has no Latin-1 form, so the caption can only be matched as UTF-8 text.
    const std::string caption = "Önizleme Ğ " + std::to_string(getpid());
    HWND hwnd = Make(0, 0, 0, 100, 100);
    platform::SetWindowCaption(hwnd, caption);
    EXPECT_EQ(platform::FindWindowA(nullptr, caption.c_str()), hwnd);
    EXPECT_EQ(FindFromAnotherProcess(caption), hwnd);
}

TEST_F(FindWindowTest, FindsOtherClientsWindowsByWmNameAndLooksInsideFrames) {
    testsupport::OtherClient other;
    Display* dpy = other.dpy();
    const std::string plain = "plain " + std::to_string(getpid());
    Window theirs = other.MakeWindow(0, 0, 50, 50, false);
    XStoreName(dpy, theirs, plain.c_str());  // WM_NAME only, Latin-1

    // What a reparenting window manager leaves: a frame on the root, the client inside with WM_STATE.
    const std::string framed = "framed " + std::to_string(getpid());
    Window frame = other.MakeWindow(0, 0, 80, 80, true);
    Window client = XCreateSimpleWindow(dpy, frame, 2, 20, 60, 50, 0, 0, 0);
    XStoreName(dpy, client, framed.c_str());
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    long state[2] = {NormalState, 0};
    XChangeProperty(dpy, client, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(state), 2);
    XSync(dpy, False);

    // XStoreName sets only WM_NAME, so this match shows that plain WM_NAME captions of other
    // clients are searched.
    EXPECT_EQ(platform::FindWindowA(nullptr, plain.c_str()), static_cast<HWND>(theirs));
    // The answer is the client inside the frame, which carries WM_STATE, not the frame that the
    // root holds.
    EXPECT_EQ(platform::FindWindowA(nullptr, framed.c_str()), static_cast<HWND>(client));
    EXPECT_EQ(platform::FindWindowA(nullptr, "no window bears this caption"), 0);
}

}  // namespace
}  // namespace x11test
