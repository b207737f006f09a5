#include "pathinfo.h"
