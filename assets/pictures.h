// The painters of the embedded pictures; generate.cpp runs them and writes the files.
#pragma once
#include "assets/raster.h"

namespace drawing {

// The landscape as a full-sphere equirectangular picture, size x size: columns run once round the
// horizon, rows from the zenith (top) to the nadir (bottom), the horizon between the two middle rows.
Raster DrawPanorama(int size);

// The notices that the sphere is drawn in medium or in low quality, 610 x 80.
enum class Quality { Medium, Low };
Raster DrawQualityNotice(Quality quality);

// The key card with every key of the viewer, 650 x 286.
Raster DrawKeyCard();

// The program icon, 48 x 48.
Raster DrawIcon();

}  // namespace drawing
