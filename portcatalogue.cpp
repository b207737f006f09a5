#include "portcatalogue.h"
