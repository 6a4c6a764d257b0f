// Window procedures: opaque procedure values, subclassing with SetWindowLongA / CallWindowProcA.
#include "x11/layer_fixture.h"

#include <string>

namespace x11test {
namespace {

using platform::AddressOf;
using platform::CallWindowProcA;
using platform::GWL_WNDPROC;
using platform::LONG;
using platform::SetWindowLongA;

// A result nothing but BaseProc returns in these tests, so a SendMessageA result of 42 shows the
// message reached the end of the chain.
constexpr LRESULT kBaseResult = 42;

// A function-local static so every procedure and test writes to one log. It outlives each test,
// which is why SetUp clears it.
std::vector<std::string>& Trail() {
    static std::vector<std::string> trail;
    return trail;
}

// Logs "base " plus the message number, so a message numbered 256 logs "base 256", and returns
// kBaseResult.
LRESULT BaseProc(HWND, UINT msg, WPARAM, LPARAM) {
    Trail().push_back("base " + std::to_string(msg));
    return kBaseResult;
}

// The procedure value replaced by the subclassing. HookProc forwards to it, so it has to be set
// before any message reaches HookProc. SetUp resets it to 0, a value CallWindowProcA answers with
// 0 without calling anything.
LONG keptProc = 0;

// The subclassing procedure: sees the message first, then passes it on unchanged.
LRESULT HookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Trail().push_back("hook " + std::to_string(msg));
    return CallWindowProcA(keptProc, hwnd, msg, wParam, lParam);
}

// Returns the sum of its arguments, so a direct call shows both arguments pass through: 40 + 2
// gives 42.
LRESULT EchoProc(HWND, UINT, WPARAM wParam, LPARAM lParam) { return wParam + lParam; }

class ProcedureTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        // Runs after the fixture's own setup, so each test starts with an empty log and no kept
        // procedure.
        Trail().clear();
        keptProc = 0;
    }
};

TEST_F(ProcedureTest, ValuesAreSmallTaggedHandlesNotPointers) {
    const LONG base = AddressOf(BaseProc);
    EXPECT_NE(base, 0);
    EXPECT_EQ(AddressOf(BaseProc), base) << "one value per procedure";
    EXPECT_NE(AddressOf(HookProc), base);
    EXPECT_EQ(AddressOf(nullptr), 0);
    // Widens the 32-bit value and compares it with the function's real address: equal would mean
    // the value is a truncated pointer, not a handle.
    EXPECT_NE(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(base)),
              reinterpret_cast<std::uintptr_t>(&BaseProc));
    EXPECT_EQ(CallWindowProcA(AddressOf(EchoProc), 0, 0, 40, 2), 42);
}

TEST_F(ProcedureTest, SubclassSeesEveryMessageFirstAndTheRestoredProcedureTakesOverAgain) {
    HWND hwnd = Make(0, 10, 10, 100, 80, BaseProc);
    // SetWindowLongA returns the procedure it replaces. Storing it in keptProc lets HookProc
    // forward every message to the base.
    keptProc = SetWindowLongA(hwnd, GWL_WNDPROC, AddressOf(HookProc));
    EXPECT_EQ(keptProc, AddressOf(BaseProc));
    EXPECT_EQ(platform::GetWindowLongA(hwnd, GWL_WNDPROC), AddressOf(HookProc));

    // Sent at once, posted through the loop, and made by the loop from X events.
    EXPECT_EQ(platform::SendMessageA(hwnd, platform::WM_KEYDOWN, platform::VK_F1, 0), kBaseResult);
    platform::PostMessageA(hwnd, platform::WM_CLOSE, 0, 0);
    platform::InvalidateWindow(hwnd);
    platform::DoEvents();
    // Each message is logged by the hook, then by the base. The order is the sent message, the
    // posted one, then the one the loop made for the invalidated window.
    EXPECT_EQ(Trail(), (std::vector<std::string>{"hook 256", "base 256", "hook 16", "base 16", "hook 15",
                                                 "base 15"}));

    Trail().clear();
    // Restoring hands back the value being replaced, which is the hook's.
    EXPECT_EQ(SetWindowLongA(hwnd, GWL_WNDPROC, keptProc), AddressOf(HookProc));
    platform::SendMessageA(hwnd, platform::WM_KEYDOWN, platform::VK_F1, 0);
    platform::PostMessageA(hwnd, platform::WM_CLOSE, 0, 0);
    platform::DoEvents();
    // Only two entries, because no InvalidateWindow is called this time. There is also no "hook"
    // entry, since the base receives each message directly again.
    EXPECT_EQ(Trail(), (std::vector<std::string>{"base 256", "base 16"}));
}

TEST_F(ProcedureTest, BadValuesChangeNothing) {
    HWND hwnd = Make(0, 10, 10, 100, 80, BaseProc);
    const LONG base = AddressOf(BaseProc);
    // Keeps only the low 24 bits of the value, clearing its high byte.
    const LONG untagged = base & 0x00FFFFFF;
    // Keeps the high byte of the value but moves its low part far from the base's value.
    const LONG pastTheTable = base + 0x00FFFF;
    const LONG notAProcedure = platform::MakeHandle(0x44, 0);  // another kind of handle
    for (LONG bad : {LONG{0}, untagged, pastTheTable, notAProcedure, LONG{-1}}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(SetWindowLongA(hwnd, GWL_WNDPROC, bad), 0);
        EXPECT_EQ(CallWindowProcA(bad, hwnd, platform::WM_PAINT, 0, 0), 0);
    }
    EXPECT_EQ(SetWindowLongA(hwnd, -16, AddressOf(HookProc)), 0) << "only GWL_WNDPROC is kept";
    // An offset handle that names no window made here.
    EXPECT_EQ(SetWindowLongA(hwnd + 12345, GWL_WNDPROC, AddressOf(HookProc)), 0) << "not our window";
    EXPECT_EQ(platform::GetWindowLongA(hwnd, GWL_WNDPROC), base);
    EXPECT_TRUE(Trail().empty());
}

TEST_F(ProcedureTest, MessagesToADestroyedWindowGoNowhere) {
    HWND hwnd = Make(0, 10, 10, 100, 80, BaseProc);
    platform::PostMessageA(hwnd, platform::WM_CLOSE, 0, 0);
    platform::InvalidateWindow(hwnd);
    // The close and the paint are queued before DestroyWindow runs, so DoEvents finds work aimed
    // at a window that no longer exists and has to drop it.
    platform::DestroyWindow(hwnd);
    platform::DoEvents();
    // A sent message to the dead handle returns 0 and reaches no procedure.
    EXPECT_EQ(platform::SendMessageA(hwnd, platform::WM_PAINT, 0, 0), 0);
    EXPECT_TRUE(Trail().empty());
    EXPECT_FALSE(platform::IsOwnWindow(hwnd));
}

}  // namespace
}  // namespace x11test
