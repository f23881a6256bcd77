/*
 * Reads the file facts of a run of list rows through a RowPool, and stores each row's result at
 * that row's own index so the results come back in row order. When no thread count is given, the
 * first row's folder decides it.
 */
#include "worklist/fact_reader.h"

namespace tolvane::worklist {

namespace {

std::size_t threadsFor(platform::FileSystem& fileSystem, const platform::ListRows& rows,
                       std::size_t threads) {
    // An explicit count is kept as given. An empty list gets one thread without opening a pass.
    if (threads != 0 || rows.count() == 0)
        return threads == 0 ? 1 : threads;
    const auto pass = fileSystem.beginPass(rows.folders());
    return RowPool::threadsFor(*pass, rows.folder(0), rows.count());
}

}  // namespace

FactReader::FactReader(platform::FileSystem& fileSystem, const platform::ListRows& rows, std::size_t threads)
    : m_rows(rows), m_pool(fileSystem, rows.folders(), threadsFor(fileSystem, rows, threads)) {}

std::vector<FactReader::Facts> FactReader::read(std::size_t first, std::size_t count) {
    std::vector<Facts> results(count, Facts(platform::Failure{}));
    m_pool.run(count, [&](platform::FileSystemPass& pass, std::size_t i) {
        const std::size_t row = first + i;
        results[i] = pass.readFacts(m_rows.folder(row), m_rows.name(row), m_rows.kind(row));
    });
    return results;
}

}  // namespace tolvane::worklist
