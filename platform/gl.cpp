#include "platform/gl.h"
