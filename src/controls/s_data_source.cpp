#include "controls/s_data_source.h"
