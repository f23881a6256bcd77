#pragma once

#include "changes/date_time_fields.h"
#include "platform/file_system.h"

namespace tolvane::changes {

// Sets the last-write time of the open `file` to the local date and time
// `when`, in whole seconds; its creation and last-access times stay. The
// local time is converted with the offset in force at that date, so what was
// entered is what every tool shows afterwards. A failure (the user may not
// set the file's times, the medium is read-only) is returned for the caller
// to report; the file's times are then as they were.
platform::Status SetFileDateTime(platform::OpenEntry& file, const DateTimeValue& when);

}  // namespace tolvane::changes
