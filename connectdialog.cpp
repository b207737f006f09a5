#include "connectdialog.h"
