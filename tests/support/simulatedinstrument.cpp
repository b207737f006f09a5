#include "simulatedinstrument.h"
