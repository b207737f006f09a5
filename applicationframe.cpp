#include "applicationframe.h"
