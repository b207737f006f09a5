#include "mypathitem.h"
