// The real pointer, moved and read by a second X client so the code under test plays no part in it.
#pragma once
#include "platform/types.h"

namespace mouselooktest {

// Warps the pointer to a screen position and waits until the server has done it.
void PutPointer(int x, int y);
// Moves the pointer as a device would (XTest), so the server sends the motion to the window below it.
void MovePointer(int x, int y);
platform::POINT PointerAt();

}  // namespace mouselooktest
