// The wheel's zoom step.
#include "viewer/Form1.h"

void Form1Window::scroll_move(std::int32_t wParam) { (void)wParam; }
