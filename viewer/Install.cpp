// Copies the program into the system directory as a screen saver.
#include "viewer/Form1.h"

void Form1Window::ekran_koruyucu_yap() {}
