#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/list_rows.h"

namespace tolvane::worklist {

// Reads the facts of the list's rows for a refresh, a slice of rows at a
// time, with the results in row order, so that they are applied exactly as a
// plain loop would. On a share, where every read waits for the network, a few
// threads read at once, each in a pass of its own; elsewhere the caller
// reads alone. The rows and their folders must not change while it reads.
class FactReader {
public:
    using Facts = platform::Result<platform::EntryFacts>;

    // `threads` readers in all (the caller among them) when reads wait for a
    // network; 0 decides by the first row's folder.
    FactReader(platform::FileSystem& fileSystem, const platform::ListRows& rows, std::size_t threads = 0);
    ~FactReader();
    FactReader(const FactReader&) = delete;
    FactReader& operator=(const FactReader&) = delete;

    // The facts of rows first .. first + count - 1, in that order.
    std::vector<Facts> read(std::size_t first, std::size_t count);

    std::size_t threads() const { return m_workers.size() + 1; }

    // Readers on a share: each waits most of its time.
    static constexpr std::size_t kRemoteThreads = 16;

private:
    void work();
    // Reads the slices of the job until none is left; with the pass given.
    void readSlices(platform::FileSystemPass& pass);

    platform::FileSystem& m_fileSystem;
    const platform::ListRows& m_rows;
    std::unique_ptr<platform::FileSystemPass> m_pass;  // the caller's

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::size_t m_generation = 0;  // one per job
    std::size_t m_busy = 0;        // workers inside the current job
    bool m_stop = false;

    // The current job: slices handed out by a counter.
    std::vector<Facts>* m_results = nullptr;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    std::atomic<std::size_t> m_nextSlice{0};

    std::vector<std::thread> m_workers;
};

}  // namespace tolvane::worklist
