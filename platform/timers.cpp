#include "platform/timers.h"
