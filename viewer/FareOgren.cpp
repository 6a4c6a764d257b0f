// The cursor's x or y alone, each read afresh.
#include "viewer/FareOgren.h"

namespace FareÖğren {

namespace {
platform::POINT reading;  // the latest reading; a failed one leaves the one before
}  // namespace

std::int32_t CursorX() {
    GetCursorPos(&reading);
    return reading.x;
}

std::int32_t CursorY() {
    GetCursorPos(&reading);
    return reading.y;
}

}  // namespace FareÖğren
