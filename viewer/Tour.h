// The automatic tour's script apart from the drawing.
#pragma once
#include <functional>

#include "viewer/ViewState.h"

// What a change of the tour needs drawn: the full redraw for a new field of view, else the quick one.
enum class TourRedraw { Full, Quick };

// The tour's part of a tick of Timer1, once TourCounter has been advanced: every phase whose range holds
// the counter changes the view and then asks for its redraw, in table order; then the counter wraps.
void RunTourPhases(ViewState& view, const std::function<void(TourRedraw)>& redraw);
