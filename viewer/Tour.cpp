// Timer1: focus, the active-window watch and the automatic tour. Timer2: takes the quality notice away.
#include "viewer/Form1.h"

void Form1Window::Timer1_Timer() {}

void Form1Window::Timer2_Timer() {}
