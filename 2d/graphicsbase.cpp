#include "graphicsbase.h"
