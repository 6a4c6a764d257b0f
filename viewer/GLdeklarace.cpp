// Declarations shared by the viewer's modules.
#include "viewer/GLdeklarace.h"

namespace GLdeklarace {

platform::HWND FirstActiveWindow = 0;

}  // namespace GLdeklarace
