#pragma once

#include <cstddef>
#include <vector>

#include "platform/file_system.h"
#include "platform/list_rows.h"
#include "worklist/row_pool.h"

namespace tolvane::worklist {

// Reads the facts of the list's rows for a refresh, a slice of rows at a
// time, with the results in row order, so that they are applied exactly as a
// plain loop would; on a share many rows are read at once. The rows and their
// folders must not change while it reads.
class FactReader {
public:
    using Facts = platform::Result<platform::EntryFacts>;

    // `threads` readers in all (the caller among them); 0: as many as the
    // first row's folder is worth (RowPool::threadsFor).
    FactReader(platform::FileSystem& fileSystem, const platform::ListRows& rows, std::size_t threads = 0);

    // The facts of rows first .. first + count - 1, in that order.
    std::vector<Facts> read(std::size_t first, std::size_t count);

    std::size_t threads() const { return m_pool.threads(); }

private:
    const platform::ListRows& m_rows;
    RowPool m_pool;
};

}  // namespace tolvane::worklist
