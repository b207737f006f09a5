#include "loadingdialog.h"
