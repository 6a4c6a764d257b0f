#include "platform/cursor.h"
