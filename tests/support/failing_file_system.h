#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace tolvane::test {

// A real FileSystem with chosen operations on chosen paths made to fail, for
// the failure paths of callers. Owns the wrapped file system; every call that
// is not made to fail goes through to it unchanged.
class FailingFileSystem : public platform::FileSystem {
public:
    enum class Operation {
        kKindOf,              // what a dropped name is
        kReadEntry,           // a refresh's read of an entry, or opening it for a run
        kWriteAttributes,     // through an opened entry
        kWriteLastWriteTime,  // through an opened entry
        kListFolder,
        kRestore,  // through an opened entry
    };

    // Wraps `real`, by default the platform's own file system.
    explicit FailingFileSystem(std::unique_ptr<platform::FileSystem> real = platform::makeNativeFileSystem());

    // From now on `operation` on exactly `path` (its full text, byte for
    // byte) returns `failure` without reaching the real file system.
    void failOn(Operation operation, const platform::Path& path, platform::Failure failure);
    // Ends every injected failure.
    void clearFailures() {
        const std::lock_guard lock(m_mutex);
        m_failures.clear();
    }
    // How often `operation` was called on `path`, failed or not.
    int callCount(Operation operation, const platform::Path& path) const;

    std::unique_ptr<platform::FileSystemPass> beginPass(const platform::FolderTable& folders) override;
    std::optional<platform::FileTime> storedTime(const platform::LocalDateTime& local) override;
    std::size_t openEntryLimit() const override { return m_real->openEntryLimit(); }

    platform::FileSystem& real() { return *m_real; }

    // Every folder counts as on a share, for the callers' many-threaded paths.
    std::atomic<bool> seemsRemote{false};

    // Hooks for what must happen in the middle of a caller's work: before
    // each attribute write (with the word asked for), and on each listing
    // that went through (to fix the order the system gave).
    std::function<void(const platform::Path& path, platform::AttributeWord word)> beforeWriteAttributes;
    std::function<void(const platform::Path& folder, std::vector<platform::DirEntry>& entries)> afterList;

    // The injected failure for this call, if any; counts the call.
    const platform::Failure* injected(Operation operation, const platform::PathString& path);

private:
    using Key = std::pair<Operation, platform::PathString>;

    std::unique_ptr<platform::FileSystem> m_real;
    // Passes may run on two threads at once (a run reads ahead).
    mutable std::mutex m_mutex;
    std::map<Key, platform::Failure> m_failures;
    std::map<Key, int> m_calls;
};

}  // namespace tolvane::test
