// The shown viewer for the tour and wheel tests, and a way to see what one step drew: the step runs
// against a marked state of the renderer (black on the screen, display list 1 a bare clear, the
// projection and model-view matrices cleared, the texture matrix selected) and what changed tells
// which redraw ran.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "support/viewer/viewer_fixture.h"

namespace tourtest {

struct Drawn {
    bool shown = false;       // a frame reached the screen
    bool rebuilt = false;     // display list 1 holds the sphere again: the full repaint ran
    bool projected = false;   // the projection stands for the current field of view: Pohled ran
    bool viewLoaded = false;  // the model-view matrix holds the view's turn and scale: otoc or the replay ran
    GLint mode = GL_TEXTURE;  // the matrix mode left selected
    bool operator==(const Drawn&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Drawn& d);

inline constexpr Drawn kNothing{};
inline constexpr Drawn kFullRedraw{true, true, true, true, GL_PROJECTION};
inline constexpr Drawn kReplay{true, false, false, true, GL_MODELVIEW};
inline constexpr Drawn kFullRedrawThenReplay{true, true, true, true, GL_MODELVIEW};

// Runs the step and tells what it drew.
Drawn Observe(const std::function<void()>& step);

// The display counter of ShowCursor, left as it was.
int CursorCount();

// While one lives, End leaves by throwing ProgramEnded; afterwards End fails the test.
struct ProgramEnded {};
class EndRecorder {
public:
    EndRecorder();
    ~EndRecorder();
    EndRecorder(const EndRecorder&) = delete;
    EndRecorder& operator=(const EndRecorder&) = delete;
};

// Each test starts from the view after Load with the pattern texture, the watch armed on the viewer,
// Picture1 holding the focus and both timers stopped.
class TourTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace tourtest
