// The viewer shown for a benchmark as the program shows it, in a private scratch prefix.
#pragma once

namespace bench {

// End leaves by throwing this.
struct EndCalled {};

// Shows the viewer with its timers stopped and the quality notices hidden, and waits until it covers the
// screen. False without an X display or when it never does.
bool ShowViewer();

// Takes the private prefix away again.
void RemovePrefix();

}  // namespace bench
