/*
 * Writes the record's date and time as an open entry's last-write time.
 */
#include "changes/file_time_stuff.h"

namespace tolvane::changes {

platform::Status SetFileDateTime(platform::OpenEntry& file, const DateTimeValue& when) {
    return file.writeLastWriteTime(toLocalDateTime(when));
}

}  // namespace tolvane::changes
