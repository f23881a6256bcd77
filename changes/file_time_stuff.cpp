#include "changes/file_time_stuff.h"

namespace tolvane::changes {

platform::Status SetFileDateTime(platform::FileSystem& fs, const platform::Path& path,
                                 const DateTimeValue& when) {
    return fs.writeLastWriteTime(path, toLocalDateTime(when));
}

}  // namespace tolvane::changes
