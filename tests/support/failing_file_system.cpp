#include "tests/support/failing_file_system.h"

namespace tolvane::test {

using platform::Failure;
using platform::Path;

FailingFileSystem::FailingFileSystem(std::unique_ptr<platform::FileSystem> real) : m_real(std::move(real)) {}

void FailingFileSystem::failOn(Operation operation, const Path& path, Failure failure) {
    m_failures[{operation, path.native()}] = std::move(failure);
}

int FailingFileSystem::callCount(Operation operation, const Path& path) const {
    const auto it = m_calls.find({operation, path.native()});
    return it == m_calls.end() ? 0 : it->second;
}

const Failure* FailingFileSystem::injected(Operation operation, const Path& path) {
    Key key{operation, path.native()};
    ++m_calls[key];
    const auto it = m_failures.find(key);
    return it == m_failures.end() ? nullptr : &it->second;
}

platform::Result<platform::AttributeWord> FailingFileSystem::readAttributes(const Path& path) {
    if (const Failure* failure = injected(Operation::kReadAttributes, path))
        return *failure;
    return m_real->readAttributes(path);
}

platform::Status FailingFileSystem::writeAttributes(const Path& path, platform::AttributeWord word) {
    if (const Failure* failure = injected(Operation::kWriteAttributes, path))
        return *failure;
    return m_real->writeAttributes(path, word);
}

platform::Result<platform::FileTime> FailingFileSystem::readLastWriteTime(const Path& path) {
    if (const Failure* failure = injected(Operation::kReadLastWriteTime, path))
        return *failure;
    return m_real->readLastWriteTime(path);
}

platform::Status FailingFileSystem::writeLastWriteTime(const Path& path,
                                                       const platform::LocalDateTime& local) {
    if (const Failure* failure = injected(Operation::kWriteLastWriteTime, path))
        return *failure;
    return m_real->writeLastWriteTime(path, local);
}

platform::Result<std::vector<platform::DirEntry>> FailingFileSystem::listFolder(const Path& folder) {
    if (const Failure* failure = injected(Operation::kListFolder, folder))
        return *failure;
    return m_real->listFolder(folder);
}

}  // namespace tolvane::test
