// Mouse look.
#include "viewer/Form1.h"

void Form1Window::Picture_MouseMove() {}

void Form1Window::opengl_hareket(std::int32_t& x, std::int32_t& y) {
    (void)x;
    (void)y;
}
