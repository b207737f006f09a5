#include "seriallogic.h"
