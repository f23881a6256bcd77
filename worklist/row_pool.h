#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file_system.h"

namespace tolvane::worklist {

// Does one job for many rows on a few threads at once, each in a pass of its
// own (a pass belongs to one thread): on a share, where every call waits for
// the network, the waits overlap. With one thread the caller does it all.
// The folder table must not change while a job runs.
class RowPool {
public:
    // Calls on row `index` of the job, through `pass`.
    using Job = std::function<void(platform::FileSystemPass& pass, std::size_t index)>;

    RowPool(platform::FileSystem& fileSystem, const platform::FolderTable& folders, std::size_t threads);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    // Calls `job` for every index below `count`, in slices spread over the
    // threads (the caller's among them); returns when every call has returned.
    void run(std::size_t count, const Job& job);

    std::size_t threads() const { return m_workers.size() + 1; }
    // The caller's own pass, for what it does between jobs.
    platform::FileSystemPass& pass() { return *m_pass; }

    // Threads for the calls on `rows` entries of `folder`'s file system: many
    // on a share, else one a core for a long list.
    static std::size_t threadsFor(platform::FileSystemPass& pass, platform::FolderId folder,
                                  std::size_t rows);
    static constexpr std::size_t kRemoteThreads = 16;
    static constexpr std::size_t kLocalThreads = 8;
    static constexpr std::size_t kLocalFrom = 1024;

private:
    void work();
    void runSlices(platform::FileSystemPass& pass);

    platform::FileSystem& m_fileSystem;
    const platform::FolderTable& m_folders;
    std::unique_ptr<platform::FileSystemPass> m_pass;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::size_t m_generation = 0;  // one per job
    std::size_t m_busy = 0;        // workers inside the current job
    bool m_stop = false;

    const Job* m_job = nullptr;
    std::size_t m_count = 0;
    std::size_t m_sliceSize = 1;
    std::atomic<std::size_t> m_nextSlice{0};

    std::vector<std::thread> m_workers;
};

}  // namespace tolvane::worklist
