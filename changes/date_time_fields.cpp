#include "changes/date_time_fields.h"
