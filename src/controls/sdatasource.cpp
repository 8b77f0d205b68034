#include "controls/sdatasource.h"
