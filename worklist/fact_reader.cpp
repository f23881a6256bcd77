#include "worklist/fact_reader.h"

#include <algorithm>
#include <optional>

namespace tolvane::worklist {

namespace {

// Rows one reader takes at a time: few enough to share the work out, many
// enough that handing them out costs nothing.
constexpr std::size_t kSlice = 64;

}  // namespace

FactReader::FactReader(platform::FileSystem& fileSystem, const platform::ListRows& rows, std::size_t threads)
    : m_fileSystem(fileSystem), m_rows(rows), m_pass(fileSystem.beginPass(rows.folders())) {
    if (threads == 0)
        threads = rows.count() > kSlice && m_pass->remote(rows.folder(0)) ? kRemoteThreads : 1;
    for (std::size_t i = 1; i < threads; ++i)
        m_workers.emplace_back([this] { work(); });
}

FactReader::~FactReader() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

std::vector<FactReader::Facts> FactReader::read(std::size_t first, std::size_t count) {
    std::vector<Facts> results(count, Facts(platform::Failure{}));
    if (m_workers.empty()) {
        for (std::size_t i = 0; i < count; ++i)
            results[i] =
                m_pass->readFacts(m_rows.folder(first + i), m_rows.name(first + i), m_rows.kind(first + i));
        return results;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_results = &results;
        m_first = first;
        m_count = count;
        m_nextSlice = 0;
        ++m_generation;
    }
    m_wake.notify_all();
    readSlices(*m_pass);
    std::unique_lock lock(m_mutex);
    // Every slice is handed out; wait for the workers still reading theirs.
    m_done.wait(lock, [this] { return m_busy == 0 && m_nextSlice * kSlice >= m_count; });
    m_results = nullptr;
    return results;
}

void FactReader::readSlices(platform::FileSystemPass& pass) {
    for (;;) {
        const std::size_t slice = m_nextSlice.fetch_add(1);
        const std::size_t begin = slice * kSlice;
        if (begin >= m_count)
            return;
        const std::size_t end = std::min(m_count, begin + kSlice);
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t row = m_first + i;
            (*m_results)[i] = pass.readFacts(m_rows.folder(row), m_rows.name(row), m_rows.kind(row));
        }
    }
}

void FactReader::work() {
    // A pass of its own: a pass belongs to one thread.
    const auto pass = m_fileSystem.beginPass(m_rows.folders());
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
            ++m_busy;
        }
        readSlices(*pass);
        {
            const std::lock_guard lock(m_mutex);
            --m_busy;
        }
        m_done.notify_all();
    }
}

}  // namespace tolvane::worklist
