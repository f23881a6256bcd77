#include "worklist/worklist.h"
