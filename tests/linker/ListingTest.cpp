#include "LinkerTestSupport.h"
