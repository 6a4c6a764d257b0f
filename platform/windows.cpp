#include "platform/windows.h"
