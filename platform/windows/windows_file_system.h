#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/file_system.h"

namespace tolvane::platform::windows {

// The FileSystem of Win32. Every call goes through a handle: an anchor folder
// is opened by its path, every folder below it by name from its parent's
// handle (NtCreateFile relative to it, the Windows openat) without following a
// reparse point, and an entry is read and changed through its own handle,
// opened the same way. Paths are UTF-16 from end to end.
class WindowsFileSystem : public FileSystem {
public:
    struct Options {
        // Folder handles one pass keeps open at most.
        std::size_t folderHandles = 256;
    };

    WindowsFileSystem();
    explicit WindowsFileSystem(Options options);
    ~WindowsFileSystem() override;

    std::unique_ptr<FileSystemPass> beginPass(const FolderTable& folders) override;
    std::optional<FileTime> storedTime(const LocalDateTime& local) override { return utcFor(local); }
    // A process may hold millions of handles.
    std::size_t openEntryLimit() const override { return 65536; }

private:
    friend class WindowsPass;
    friend class WindowsOpenEntry;

    // `local` as UTC, converted once a second at most for one and the same value.
    std::optional<FileTime> utcFor(const LocalDateTime& local);

    Options m_options;
    struct TimeCache {
        LocalDateTime local;
        std::optional<FileTime> utc;
        std::chrono::steady_clock::time_point asked;
    };
    std::optional<TimeCache> m_timeCache;  // the last local time converted
    std::mutex m_timeMutex;                // passes may run on several threads at once
};

}  // namespace tolvane::platform::windows
