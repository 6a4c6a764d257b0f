// Timer1: focus, the active-window watch and the automatic tour. Timer2: takes the quality notice away.
#include <cstdint>

#include "platform/convert.h"
#include "platform/forms.h"
#include "platform/windows.h"
#include "viewer/Form1.h"
#include "viewer/GLdeklarace.h"
#include "viewer/Tour.h"

namespace {

// What one phase of the tour changes on each of its ticks.
enum class Change { Widen, Narrow, Yaw, Pitch };

// A phase runs on every tick whose TourCounter lies in first..last, both included. Neighbouring phases
// share their bound, so on those ticks two phases run, the earlier row first.
struct TourPhase {
    std::int16_t first, last;
    Change change;
    double step;  // degrees; the zoom steps are rounded to whole degrees
};

constexpr TourPhase kTour[] = {
    {250, 275, Change::Widen, 0.6},   // zoom out, one degree a tick
    {275, 300, Change::Narrow, 0.6},  // and back in
    {300, 600, Change::Yaw, -0.2},
    {600, 900, Change::Pitch, -0.2},
    {900, 1200, Change::Yaw, 0.1},
    {1200, 1500, Change::Yaw, 0.1},
    {1500, 1800, Change::Pitch, -0.2},
    {1800, 2100, Change::Pitch, -0.1},
    {2100, 2400, Change::Yaw, 0.2},
    {2400, 2900, Change::Pitch, 0.4},
    {2900, 3500, Change::Yaw, 0.4},
};

// After its last tick the tour goes on with the turns; the zoom waits for the next key or mouse move.
constexpr std::int16_t kTourEnd = 3500;
constexpr std::int16_t kTurnsRestart = 300;

// The angle plus the step, summed in double and kept in single precision, within a turn.
float Turned(float angle, double step) { return WithinATurn(static_cast<float>(static_cast<double>(angle) + step)); }

// One phase's change of the view, and the redraw it needs.
TourRedraw ChangeView(ViewState& view, const TourPhase& phase) {
    switch (phase.change) {
        case Change::Widen:
        case Change::Narrow: {
            // The nearest whole degree to the sum: exactly one degree, halves never arise.
            const double step = phase.change == Change::Widen ? phase.step : -phase.step;
            const double sum = static_cast<double>(view.FieldOfView) + step;
            view.FieldOfView = platform::CLng(sum);
            if (phase.change == Change::Widen && view.FieldOfView > kWidestView) view.FieldOfView = kWidestView;
            if (phase.change == Change::Narrow && view.FieldOfView < kNarrowestView) view.FieldOfView = kNarrowestView;
            // A new field of view needs the projection: the full redraw, also when the limit held it.
            return TourRedraw::Full;
        }
        case Change::Yaw:
            view.Yaw = Turned(view.Yaw, phase.step);
            return TourRedraw::Quick;
        case Change::Pitch:
            view.Pitch = Turned(view.Pitch, phase.step);
            return TourRedraw::Quick;
    }
    return TourRedraw::Quick;
}

// Remembers the first active window it sees; once it has one, any other (none included) ends the
// program on the spot, leaving the wheel hooked and the cursor hidden.
void WatchActiveWindow() {
    const platform::HWND active = platform::GetActiveWindow();
    if (GLdeklarace::FirstActiveWindow == 0) {
        GLdeklarace::FirstActiveWindow = active;
    } else if (active != GLdeklarace::FirstActiveWindow) {
        platform::End();
    }
}

}  // namespace

void RunTourPhases(ViewState& view, const std::function<void(TourRedraw)>& redraw) {
    for (const TourPhase& phase : kTour) {
        if (view.TourCounter >= phase.first && view.TourCounter <= phase.last) redraw(ChangeView(view, phase));
    }
    if (view.TourCounter >= kTourEnd) view.TourCounter = kTurnsRestart;
}

void Form1Window::Timer1_Timer() {
    Picture1.SetFocus();  // keys and wheel go to the drawing surface, whoever took the focus meanwhile
    View.TourCounter = static_cast<std::int16_t>(View.TourCounter + 1);
    WatchActiveWindow();
    RunTourPhases(View, [this](TourRedraw redraw) {
        if (redraw == TourRedraw::Full) {
            otoc();
            Pohled();
            Picture1_Paint();
        } else {
            ReplayScene();
        }
    });
}

void Form1Window::Timer2_Timer() {
    Foto_Orta_Mesaj.SetVisible(false);   // both, whichever the texture loader showed
    Foto_Dusuk_Mesaj.SetVisible(false);
    Timer2.SetEnabled(false);            // once only
    Timer1.SetEnabled(true);             // already ticking since Load; changes nothing
    Picture1.SetFocus();
}
