// Raw X drawing for the layer's own windows and pixmaps: colours in 0xRRGGBB, filled rectangles and shapes
// in one graphics context kept for the connection, the sunken 3-D border, and pictures uploaded to the
// server. Drawables are X IDs of the screen's default depth.
#pragma once
#include "platform/pictures.h"

namespace platform {

// Fills a rectangle in an 0xRRGGBB colour; nothing for a width or height of 0 or less.
void FillRect(unsigned long drawable, int x, int y, int width, int height, unsigned long rgb);
// Fills the disc inside the square of the given side at (x, y).
void FillDisc(unsigned long drawable, int x, int y, int diameter, unsigned long rgb);
// A line with round ends, thickness pixels wide.
void DrawLine(unsigned long drawable, int x1, int y1, int x2, int y2, int thickness, unsigned long rgb);

// The sunken border of a picture box around a drawable of the given size: two lines of shadow above
// and left, two of light below and right.
void DrawSunkenBorder(unsigned long drawable, int width, int height);

// A pixmap of the screen's default depth, its contents undefined. The caller frees it with FreePixmap.
unsigned long CreatePixmap(int width, int height);
// The picture as a pixmap on the server; 0 for an empty picture or when none can be made. The caller
// frees it with FreePixmap.
unsigned long UploadPicture(const Picture& picture);
void FreePixmap(unsigned long pixmap);
// Copies the top left width × height pixels of a pixmap to (x, y) of the target.
void CopyPixmap(unsigned long pixmap, unsigned long target, int width, int height, int x, int y);

}  // namespace platform
