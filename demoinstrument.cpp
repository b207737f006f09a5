#include "demoinstrument.h"
