// Keyboard commands and the lighting presets.
#include "viewer/Form1.h"

void Form1Window::key_isle(std::int16_t& KeyCode) { (void)KeyCode; }
