#include "platform/pictures.h"
