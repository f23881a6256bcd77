#include "worklist/row_pool.h"

#include <algorithm>
#include <thread>

namespace tolvane::worklist {

namespace {

// Rows one thread takes at a time at most: few enough to share the work out,
// many enough that handing them out costs nothing. A short job is cut finer,
// so that every thread gets a share of it.
constexpr std::size_t kSlice = 64;

}  // namespace

std::size_t RowPool::threadsFor(platform::FileSystemPass& pass, platform::FolderId folder, std::size_t rows) {
    if (pass.remote(folder))
        return kRemoteThreads;
    // Locally a short list is done before threads would have started; else
    // the calls wait for the processor (and the disk): one thread a core.
    if (rows < kLocalFrom)
        return 1;
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kLocalThreads);
}

RowPool::RowPool(platform::FileSystem& fileSystem, const platform::FolderTable& folders, std::size_t threads)
    : m_fileSystem(fileSystem), m_folders(folders), m_pass(fileSystem.beginPass(folders)) {
    for (std::size_t i = 1; i < threads; ++i)
        m_workers.emplace_back([this] { work(); });
}

RowPool::~RowPool() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void RowPool::run(std::size_t count, const Job& job) {
    if (m_workers.empty()) {
        for (std::size_t i = 0; i < count; ++i)
            job(*m_pass, i);
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_job = &job;
        m_count = count;
        m_sliceSize = std::clamp<std::size_t>(count / (threads() * 4), 1, kSlice);
        m_nextSlice = 0;
        ++m_generation;
    }
    m_wake.notify_all();
    runSlices(*m_pass);
    std::unique_lock lock(m_mutex);
    // Every slice is handed out; wait for the workers still at theirs.
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_job = nullptr;
}

void RowPool::runSlices(platform::FileSystemPass& pass) {
    for (;;) {
        const std::size_t begin = m_nextSlice.fetch_add(1) * m_sliceSize;
        if (begin >= m_count)
            return;
        const std::size_t end = std::min(m_count, begin + m_sliceSize);
        for (std::size_t i = begin; i < end; ++i)
            (*m_job)(pass, i);
    }
}

void RowPool::work() {
    const auto pass = m_fileSystem.beginPass(m_folders);
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
            if (m_job == nullptr)
                continue;  // woken for a job that has ended already
            ++m_busy;
        }
        runSlices(*pass);
        {
            const std::lock_guard lock(m_mutex);
            --m_busy;
        }
        m_done.notify_all();
    }
}

}  // namespace tolvane::worklist
