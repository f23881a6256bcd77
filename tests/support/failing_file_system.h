#pragma once

#include <map>
#include <memory>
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
        kReadAttributes,
        kWriteAttributes,
        kReadLastWriteTime,
        kWriteLastWriteTime,
        kListFolder
    };

    // Wraps `real`, by default the platform's own file system.
    explicit FailingFileSystem(std::unique_ptr<platform::FileSystem> real = platform::makeNativeFileSystem());

    // From now on `operation` on exactly `path` (byte for byte) returns
    // `failure` without reaching the real file system.
    void failOn(Operation operation, const platform::Path& path, platform::Failure failure);
    // Ends every injected failure.
    void clearFailures() { m_failures.clear(); }
    // How often `operation` was called on `path`, failed or not.
    int callCount(Operation operation, const platform::Path& path) const;

    platform::Result<platform::AttributeWord> readAttributes(const platform::Path& path) override;
    platform::Status writeAttributes(const platform::Path& path, platform::AttributeWord word) override;
    platform::Result<platform::FileTime> readLastWriteTime(const platform::Path& path) override;
    platform::Status writeLastWriteTime(const platform::Path& path,
                                        const platform::LocalDateTime& local) override;
    platform::Result<std::vector<platform::DirEntry>> listFolder(const platform::Path& folder) override;

    platform::FileSystem& real() { return *m_real; }

private:
    using Key = std::pair<Operation, platform::Path::string_type>;
    // The injected failure for this call, if any; counts the call.
    const platform::Failure* injected(Operation operation, const platform::Path& path);

    std::unique_ptr<platform::FileSystem> m_real;
    std::map<Key, platform::Failure> m_failures;
    std::map<Key, int> m_calls;
};

}  // namespace tolvane::test
