// The message loop: keys, order and coalescing of messages, timers, sizes.
#include "x11/layer_fixture.h"


#include <thread>

#include "platform/cursor.h"

namespace x11test {
namespace {

using platform::WM_KEYDOWN;

// A pseudo message the tests' timers write into the log.
constexpr UINT kTick = 0x7FFF;

// Fakes key presses through a second connection, so keys arrive from the server the way a user's
// keys would.
class MessageLoopTest : public LayerTest {
protected:
    void Tap(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(input_.dpy(), sym);
        // A press followed by a release of the same keycode; KeysSeen counts only the press.
        XTestFakeKeyEvent(input_.dpy(), code, True, CurrentTime);
        XTestFakeKeyEvent(input_.dpy(), code, False, CurrentTime);
    }
    void Press(KeySym sym, bool down) {
        XTestFakeKeyEvent(input_.dpy(), XKeysymToKeycode(input_.dpy(), sym), down, CurrentTime);
    }
    // Everything the other client caused is in our queue before the loop looks at it.
    void Arrive() {
        XSync(input_.dpy(), False);
        // Syncing the input connection first makes the server process the fake events; our own
        // sync then makes their events ready for our loop.
        XSync(platform::Dpy(), False);
    }
    std::vector<WPARAM> KeysSeen() {
        std::vector<WPARAM> keys;
        for (const Seen& s : SeenOf(WM_KEYDOWN)) keys.push_back(s.wParam);
        return keys;
    }

    testsupport::OtherClient input_;
};

TEST_F(MessageLoopTest, KeysBecomeVirtualKeyCodes) {
    // Keys go to the active form, so the form must be active before any tap.
    HWND form = MakeActive(50, 50, 200, 200);
    const std::pair<KeySym, WPARAM> keys[] = {
        {XK_Escape, 27}, {XK_Prior, 33}, {XK_Next, 34}, {XK_End, 35},   {XK_Home, 36}, {XK_Left, 37},
        {XK_Up, 38},     {XK_Right, 39}, {XK_Down, 40}, {XK_F1, 112},   {XK_F9, 120},  {XK_F10, 121},
        {XK_F12, 123},   {XK_a, 65},     {XK_z, 90},    {XK_0, 48},     {XK_9, 57},    {XK_Return, 13},
        {XK_space, 32},
        // Punctuation by position, the logo keys and Menu.
        {XK_semicolon, 186}, {XK_equal, 187}, {XK_comma, 188}, {XK_minus, 189}, {XK_period, 190},
        {XK_slash, 191}, {XK_grave, 192}, {XK_bracketleft, 219}, {XK_backslash, 220}, {XK_bracketright, 221},
        {XK_apostrophe, 222}, {XK_less, 226}, {XK_Super_L, 91}, {XK_Super_R, 92}, {XK_Menu, 93},
    };
    std::vector<WPARAM> expected;
    for (auto [sym, vk] : keys) {
        Tap(sym);
        expected.push_back(vk);
    }
    // All taps are sent before a single sync, so they arrive together and their order must be
    // kept.
    Arrive();
    ASSERT_TRUE(PumpUntil([&] { return KeysSeen().size() >= expected.size(); }));
    EXPECT_EQ(KeysSeen(), expected);
    for (const Seen& s : SeenOf(WM_KEYDOWN)) EXPECT_EQ(s.hwnd, form);
}

// Every key press gives a KeyDown, whatever the layout puts on the key: letters by what they type,
// punctuation places by position, and a key that no row names the code of a key without a name.
TEST_F(MessageLoopTest, EveryKeyGivesAKeyDownOnAnyLayout) {
    HWND form = MakeActive(50, 50, 200, 200);
    Display* dpy = input_.dpy();
    // A keycode the layout gives no symbol; 0 means none was found, since X keycodes start at 8.
    const KeyCode unused = testsupport::UnusedKeycode(dpy);
    ASSERT_NE(unused, 0);
    const KeyCode bracketKey = XKeysymToKeycode(dpy, XK_bracketleft);
    const KeyCode semicolonKey = XKeysymToKeycode(dpy, XK_semicolon);
    const KeyCode qKey = XKeysymToKeycode(dpy, XK_q);
    struct Case {
        KeyCode code;
        KeySym typed;
        WPARAM vk;
    };
    const Case cases[] = {
        {bracketKey, XK_gbreve, 219},  // the Turkish g-breve sits where US has [
        {semicolonKey, XK_m, 'M'},     // the French M sits where US has ;
        {qKey, XK_a, 'A'},             // and the French A where US has Q
        {qKey, XK_idotless, 0xFF},     // a letter outside A-Z at a place no row names
        {unused, XK_gbreve, 0xFF},     // a key with no place at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "keycode " << int{c.code} << " typing " << XKeysymToString(c.typed));
        testsupport::KeyRemap remap(dpy, c.code, c.typed);
        Settle();  // the mapping's news reaches the loop first
        // Clearing after the settle drops whatever the remap itself caused, so only this key's
        // messages count.
        Log().clear();
        XTestFakeKeyEvent(dpy, c.code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, c.code, False, CurrentTime);
        Arrive();
        ASSERT_TRUE(PumpUntil([&] { return !KeysSeen().empty(); }));
        // Exactly one KeyDown, whatever symbol the remapped key types.
        EXPECT_EQ(KeysSeen(), std::vector<WPARAM>{c.vk});
        EXPECT_EQ(SeenOf(WM_KEYDOWN)[0].hwnd, form);
    }
}

TEST(KeyTable, KeysymsWithoutAVirtualKeyGiveZero) {
    // Keypad Prior gives 33 like XK_Prior above, and the uppercase XK_A gives 65 like XK_a; a dead
    // key and NoSymbol have no code.
    EXPECT_EQ(platform::VirtualKeyFromKeysym(XK_KP_Prior), 33);
    EXPECT_EQ(platform::VirtualKeyFromKeysym(XK_Shift_R), 16);
    EXPECT_EQ(platform::VirtualKeyFromKeysym(XK_Control_L), 17);
    EXPECT_EQ(platform::VirtualKeyFromKeysym(XK_Alt_L), 18);
    EXPECT_EQ(platform::VirtualKeyFromKeysym(XK_A), 65);
    EXPECT_EQ(platform::VirtualKeyFromKeysym(XK_dead_acute), 0);
    EXPECT_EQ(platform::VirtualKeyFromKeysym(NoSymbol), 0);
}

TEST_F(MessageLoopTest, ShiftStateGoesWithEachKey) {
    MakeActive(50, 50, 200, 200);
    // Static because the window procedure must be a lambda with no captures, so it can reach only
    // static data.
    static std::vector<std::int16_t> shifts;
    shifts.clear();
    HWND probe = Make(0, 0, 0, 10, 10, [](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_KEYDOWN) shifts.push_back(platform::CurrentShiftState());
        return 0;
    });
    platform::ShowWindow(probe, true);
    platform::ActivateOnMap(probe);
    ASSERT_TRUE(PumpUntil([&] { return platform::GetActiveWindow() == probe; }));
    Tap(XK_a);
    Press(XK_Shift_L, true);
    Tap(XK_a);
    Press(XK_Shift_L, false);
    Press(XK_Control_L, true);
    Tap(XK_F2);
    Press(XK_Control_L, false);
    Arrive();
    ASSERT_TRUE(PumpUntil([&] { return shifts.size() >= 5; }));
    // Five KeyDowns: a gives 0; the Shift press itself gives 1, and so does a while Shift is held;
    // the Control press gives 2, and so does F2. Releases give none.
    EXPECT_EQ(shifts, (std::vector<std::int16_t>{0, 1, 1, 2, 2}));
}

TEST_F(MessageLoopTest, HeldKeyRepeatsAsKeyDownMarkedAsRepeat) {
    MakeActive(50, 50, 200, 200);
    // The press has no release yet, so the server's autorepeat produces further presses while the
    // pump waits.
    Press(XK_Next, true);
    XSync(input_.dpy(), False);
    const bool repeated = PumpUntil([&] { return KeysSeen().size() >= 3; });
    Press(XK_Next, false);
    XSync(input_.dpy(), False);
    ASSERT_TRUE(repeated) << "the server repeats a held key";
    const auto downs = SeenOf(WM_KEYDOWN);
    // Bit 30 of lParam marks a repeat: it is clear on the first KeyDown and set on each one after
    // it.
    EXPECT_EQ(downs[0].lParam & (1 << 30), 0) << "the first press is no repeat";
    for (size_t i = 1; i < downs.size(); ++i) {
        EXPECT_EQ(downs[i].wParam, platform::VK_NEXT);
        EXPECT_NE(downs[i].lParam & (1 << 30), 0);
    }
}

TEST_F(MessageLoopTest, InputComesBeforePaintAndPaintBeforeTimers) {
    HWND form = MakeActive(50, 50, 200, 200);
    platform::TimerId timer = platform::CreateTimer([form] { Recorder(form, kTick, 0, 0); });
    platform::StartTimer(timer, 1);
    // Sleeping past a system tick makes the 1 ms timer due before any event is queued.
    std::this_thread::sleep_for(platform::kSystemTick + 5ms);  // the timer's tick has come
    platform::InvalidateWindow(form);
    platform::InvalidateWindow(form);
    // With exposures True, clearing the area produces an Expose for the same form, which must
    // merge with the two invalidations into one paint.
    XClearArea(input_.dpy(), form, 0, 0, 0, 0, True);  // an Expose from the server
    Tap(XK_F3);
    platform::PostMessageA(form, platform::WM_CLOSE, 0, 0);
    Arrive();
    // Clearing just before a single DoEvents pass means the log holds only what that pass
    // delivered, in the order it delivered it.
    Log().clear();
    platform::DoEvents();
    platform::DestroyTimer(timer);
    std::vector<UINT> order;
    for (const Seen& s : Log()) order.push_back(s.msg);
    EXPECT_EQ(order, (std::vector<UINT>{platform::WM_CLOSE, WM_KEYDOWN, platform::WM_PAINT, kTick}))
        << "posted, input, one paint for all invalidations, one tick";
}

TEST_F(MessageLoopTest, WaitingMotionsFoldIntoOneMouseMoveAtTheLatestPosition) {
    HWND form = MakeActive(100, 100, 300, 300);
    // The last motion is at 200,165 on the screen and the form starts at 100,100, so the single
    // WM_MOUSEMOVE carries client position 100,65.
    for (int i = 0; i < 10; ++i) XTestFakeMotionEvent(input_.dpy(), -1, 110 + 10 * i, 120 + 5 * i, CurrentTime);
    Arrive();
    Log().clear();
    platform::DoEvents();
    const auto moves = SeenOf(platform::WM_MOUSEMOVE, form);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(platform::LOWORD(moves[0].lParam), 110 + 90 - 100) << "client x";
    EXPECT_EQ(platform::HIWORD(moves[0].lParam), 120 + 45 - 100) << "client y";
}

TEST_F(MessageLoopTest, ATimerThatFellBehindTicksOnce) {
    int ticks = 0;
    platform::TimerId timer = platform::CreateTimer([&] { ++ticks; });
    platform::StartTimer(timer, 1);
    EXPECT_TRUE(platform::TimerRunning(timer));
    std::this_thread::sleep_for(50ms);
    platform::DoEvents();
    // About 50 ticks came due during the sleep, yet only one is delivered.
    EXPECT_EQ(ticks, 1);
    platform::StopTimer(timer);
    std::this_thread::sleep_for(5ms);
    // A stopped timer does not fire, even though its interval has passed again.
    platform::DoEvents();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(platform::TimerRunning(timer));
    platform::StartTimer(timer, 1);
    // Restarting with interval 0 stops a timer that was running.
    platform::StartTimer(timer, 0);
    EXPECT_FALSE(platform::TimerRunning(timer)) << "interval 0 stops";
    platform::DestroyTimer(timer);
}

TEST_F(MessageLoopTest, TimerMayDestroyItselfAndOthersInItsCallback) {
    int firstTicks = 0, secondTicks = 0;
    platform::TimerId second = platform::CreateTimer([&] { ++secondTicks; });
    // It is set to 0 first because the callback captures first by reference and must read the id
    // that CreateTimer returns.
    platform::TimerId first = 0;
    first = platform::CreateTimer([&] {
        ++firstTicks;
        platform::DestroyTimer(first);
        platform::DestroyTimer(second);
    });
    platform::StartTimer(first, 1);
    platform::StartTimer(second, 50);
    ASSERT_TRUE(PumpUntil([&] { return firstTicks > 0; }));
    // A later timer gives a destroyed one every chance to fire after all.
    int laterTicks = 0;
    platform::TimerId later = platform::CreateTimer([&] { ++laterTicks; });
    // At 100 ms the later timer outlasts the 50 ms interval of the destroyed second timer, so a
    // stray tick from either destroyed timer would show in the counts.
    platform::StartTimer(later, 100);
    ASSERT_TRUE(PumpUntil([&] { return laterTicks > 0; }));
    platform::DestroyTimer(later);
    EXPECT_EQ(firstTicks, 1);
    EXPECT_EQ(secondTicks, 0);
}

TEST_F(MessageLoopTest, BusyOneMillisecondTimerDoesNotStarveKeys) {
    HWND form = MakeActive(50, 50, 200, 200);
    int ticks = 0;
    platform::TimerId timer = platform::CreateTimer([&] {
        ++ticks;
        // Each tick logs kTick, so its place among the KeyDowns can be checked.
        Recorder(form, kTick, 0, 0);
        // A frame's worth of work that talks to the server.
        XClearWindow(platform::Dpy(), form);
        XSync(platform::Dpy(), False);
        // About 2 ms of work per tick against a 1 ms interval keeps the timer due whenever the
        // loop is free.
        std::this_thread::sleep_for(2ms);
    });
    platform::StartTimer(timer, 1);
    ASSERT_TRUE(PumpUntil([&] { return ticks > 5; })) << "the timer runs";
    for (int i = 0; i < 10; ++i) Tap(XK_Right);
    Arrive();
    // Log entries before this index were written before the keys were queued, so they are left out
    // of the order check.
    const std::size_t arrived = Log().size();
    ASSERT_TRUE(PumpUntil([&] { return KeysSeen().size() >= 10; }));
    platform::DestroyTimer(timer);
    // Once the keys wait in the queue, they come before the next tick, and at most the tick that was
    // running may come between them.
    std::vector<UINT> order;
    for (std::size_t i = arrived; i < Log().size(); ++i)
        if (Log()[i].msg == WM_KEYDOWN || Log()[i].msg == kTick) order.push_back(Log()[i].msg);
    const auto first = std::find(order.begin(), order.end(), WM_KEYDOWN);
    // base() of the reverse iterator points one past the last KeyDown, so [first, last) spans the
    // keys from the first to the last.
    const auto last = std::find(order.rbegin(), order.rend(), WM_KEYDOWN).base();
    EXPECT_EQ(std::count(order.begin(), first, kTick), 0) << "ticks before the first key";
    EXPECT_LE(std::count(first, last, kTick), 2);
}

TEST_F(MessageLoopTest, QuitEndsTheLoop) {
    HWND form = Make(0, 0, 0, 10, 10);
    // A message posted before the loop starts is delivered once by that loop.
    platform::PostMessageA(form, platform::WM_PAINT, 1, 0);
    platform::TimerId timer = platform::CreateTimer([] { platform::QuitMessageLoop(); });
    platform::StartTimer(timer, 10);
    // The predicate never asks to stop, so only QuitMessageLoop from the 10 ms timer ends this
    // call.
    platform::RunMessageLoop([] { return true; });
    platform::DestroyTimer(timer);
    EXPECT_EQ(SeenOf(platform::WM_PAINT).size(), 1u);
}

class SizeTest : public LayerTest {};

TEST_F(SizeTest, ProgramSizeChangesSendSizeAtOnceAndOnlyWhenTheSizeChanges) {
    HWND form = Make(0, 0, 0, 200, 100);
    // Moving without changing the size sends no WM_SIZE.
    platform::MoveWindow(form, 10, 10, 200, 100);
    EXPECT_TRUE(SeenOf(platform::WM_SIZE).empty());
    platform::MoveWindow(form, 0, 0, 0, 0);
    platform::MoveWindow(form, 0, 0, 320, 240);
    const auto sizes = SeenOf(platform::WM_SIZE, form);
    ASSERT_EQ(sizes.size(), 2u);
    // A 0 by 0 size packs to lParam 0.
    EXPECT_EQ(sizes[0].lParam, 0);
    EXPECT_EQ(platform::LOWORD(sizes[1].lParam), 320);
    EXPECT_EQ(platform::HIWORD(sizes[1].lParam), 240);
    Settle();
    EXPECT_EQ(SeenOf(platform::WM_SIZE).size(), 2u) << "the server's late reports of those sizes are no news";
}

TEST_F(SizeTest, ZeroSizeIsKeptWhileTheXWindowStaysOnePixel) {
    HWND form = Make(0, 0, 0, 200, 100);
    // X has no zero-sized windows, so the layer keeps 0 by 0 as the client size while the X window
    // stays 1 by 1.
    platform::MoveWindow(form, 0, 0, 0, 0);
    // Filled with 1s so that a call which wrote nothing would fail the checks.
    platform::RECT rect{1, 1, 1, 1};
    ASSERT_TRUE(platform::GetClientRect(form, &rect));
    EXPECT_EQ(rect.right, 0);
    EXPECT_EQ(rect.bottom, 0);
    XWindowAttributes attrs;
    XGetWindowAttributes(platform::Dpy(), form, &attrs);
    EXPECT_EQ(attrs.width, 1);
    EXPECT_EQ(attrs.height, 1);
}

TEST_F(SizeTest, ResizeByAnotherClientArrivesFromTheLoop) {
    HWND form = Make(0, 0, 0, 200, 100);
    XSync(platform::Dpy(), False);
    testsupport::OtherClient other;
    // The resize comes from another connection, so WM_SIZE can only come from the server's report,
    // read by the loop.
    XResizeWindow(other.dpy(), form, 333, 222);
    XSync(other.dpy(), False);
    ASSERT_TRUE(PumpUntil([&] { return !SeenOf(platform::WM_SIZE).empty(); }));
    // MAKELONG puts the width in the low word and the height in the high word.
    EXPECT_EQ(SeenOf(platform::WM_SIZE)[0].lParam, platform::MAKELONG(333, 222));
    platform::RECT rect;
    platform::GetClientRect(form, &rect);
    EXPECT_EQ(rect.right, 333);
    EXPECT_EQ(rect.bottom, 222);
}

}  // namespace
}  // namespace x11test
