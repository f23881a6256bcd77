/*
 * Keeps the work list's rows in one vector, with their names packed into one shared buffer, a hash
 * index over folder and name for finding duplicates, and a selection flag on each row. New rows
 * are appended at the store's end and shown at the top, so display positions run opposite to store
 * indices. Removing, clearing and sorting rebuild or replace the index, because its slots hold
 * store indices. While sorting is on, each change of key or order re-sorts through sortNow(),
 * which may work out the new order on a second thread and tells the observer before and after the
 * rows move.
 */
#include "platform/row_store.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

namespace tolvane::platform {
namespace {

// The smallest table has 16 slots, so the shift in slotOf() is never more than 28.
constexpr unsigned kMinSlotBits = 4;

// Folds a 64-bit hash into 32 bits by XOR of its halves, so both halves still reach the slot and
// the hash kept in each Row.
std::uint32_t foldHash(std::size_t hash) {
    if constexpr (sizeof(std::size_t) > sizeof(std::uint32_t)) {
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    } else {
        return static_cast<std::uint32_t>(hash);
    }
}

// The smallest table that keeps the load at or below one half.
unsigned slotBitsFor(std::size_t rows) {
    // Example: for 9 rows, 16 < 18, so bits becomes 5 and the table has 32 slots.
    unsigned bits = kMinSlotBits;
    while ((std::size_t{1} << bits) < rows * 2) {
        ++bits;
    }
    return bits;
}

}  // namespace

// Lowers only the bytes A to Z; each byte of a UTF-8 multibyte sequence is 0x80 or above and
// passes unchanged.
std::string RowStore::asciiCaseFold(std::string_view utf8) {
    std::string folded(utf8);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

RowStore::RowStore(CaseFold fold) : m_fold(std::move(fold)) {
    if (!m_fold) {
        m_fold = asciiCaseFold;
    }
    // Builds the 16-slot table at once: contains() masks with m_slots.size() - 1 and probes until
    // it reaches an empty slot, which an empty vector cannot give it.
    rebuildIndex();
}

bool RowStore::contains(FolderId folder, NameView name) const {
    const std::uint32_t hash = foldHash(m_folders.entryHash(folder, name));
    const std::size_t mask = m_slots.size() - 1;
    // Linear probing from the hash's home slot. A slot holds a store index plus one, and zero
    // marks it empty. The search ends because the load stays at or below one half, so an empty
    // slot always follows.
    for (std::size_t pos = slotOf(hash); m_slots[pos] != 0; pos = (pos + 1) & mask) {
        const Row& row = m_rows[m_slots[pos] - 1];
        // The stored 32-bit hash rules out most rows before the folder table compares the entries
        // themselves.
        if (row.hash == hash && m_folders.sameEntry(row.folder, nameOf(row), folder, name)) {
            return true;
        }
    }
    return false;
}

void RowStore::addAtTop(FolderId folder, NameView name, EntryKind kind) {
    assert(!m_sorted && !contains(folder, name));
    assert(m_rows.size() < std::numeric_limits<std::uint32_t>::max());
    assert(name.size() <= kMaxNameLength);
    assert(m_names.size() + name.size() <= std::numeric_limits<std::uint32_t>::max());
    Row row;
    row.hash = foldHash(m_folders.entryHash(folder, name));
    row.folder = folder;
    row.nameOffset = static_cast<std::uint32_t>(m_names.size());
    row.nameLength = static_cast<std::uint16_t>(name.size());
    row.kind = kind;
    // A new row starts selected.
    row.selected = true;
    m_names.insert(m_names.end(), name.begin(), name.end());
    m_rows.push_back(row);
    // Grows the table as soon as more than half its slots would be used: with 16 slots, the ninth
    // row gives 18 > 16 and a rebuild to 32 slots.
    if (m_rows.size() * 2 > m_slots.size()) {
        rebuildIndex();
    } else {
        insertIntoIndex(static_cast<std::uint32_t>(m_rows.size() - 1));
    }
}

void RowStore::setFacts(std::size_t row, AttributeWord attributes, FileTime lastWrite) {
    Row& r = at(row);
    r.attributes = attributes;
    r.lastWrite = lastWrite;
    // Only rows in the Read state have their attributes and lastWrite used as sort keys.
    r.setFacts(Facts::Read);
}

void RowStore::setFailure(std::size_t row, const Failure& failure) {
    Row& r = at(row);
    // Equal reasons share one interned number, so each text is stored once.
    r.reason = internReason(failure.reason);
    r.setFacts(Facts::Failed);
}

void RowStore::selectAll() {
    for (Row& row : m_rows) {
        row.selected = true;
    }
}

void RowStore::selectNone() {
    for (Row& row : m_rows) {
        row.selected = false;
    }
}

void RowStore::invertSelection() {
    for (Row& row : m_rows) {
        row.selected = !row.selected;
    }
}

void RowStore::setSelectedRange(std::size_t first, std::size_t last, bool selected) {
    // Both ends are inclusive and are handed to at() as positions.
    assert(first <= last && last < m_rows.size());
    for (std::size_t row = first; row <= last; ++row) {
        at(row).selected = selected;
    }
}

void RowStore::removeSelected() {
    // Erasing shifts store indices, so the index is rebuilt afterwards; the names of the erased
    // rows stay in the buffer until compactNames() finds enough waste.
    std::erase_if(m_rows, [](const Row& row) { return row.selected; });
    compactNames();
    rebuildIndex();
}

void RowStore::removeRows(std::size_t first, std::size_t n) {
    assert(first + n <= m_rows.size());
    // Display positions first..first+n-1 are store indices size-first-n..size-first-1.
    const auto end = m_rows.begin() + static_cast<std::ptrdiff_t>(m_rows.size() - first);
    // Example: with 10 rows, first 2 and n 3, end is store index 8 and store indices 5 to 7 are
    // erased.
    m_rows.erase(end - static_cast<std::ptrdiff_t>(n), end);
    compactNames();
    rebuildIndex();
}

void RowStore::clear() {
    // Swapping releases the memory of a large list, which clear() would keep.
    std::vector<Row>().swap(m_rows);
    std::vector<Path::value_type>().swap(m_names);
    m_folders.clear();
    m_reasons.clear();
    m_reasonIndex.clear();
    rebuildIndex();
}

void RowStore::setSorted(bool sorted) {
    // Turning sorting off keeps the current order; turning it on sorts at once.
    if (sorted == m_sorted) {
        return;
    }
    m_sorted = sorted;
    if (m_sorted) {
        sortNow();
    }
}

void RowStore::setSortKey(Column key) {
    assert(static_cast<int>(key) >= 0 && static_cast<int>(key) < kColumnCount);
    m_sortKey = key;
    if (m_sorted) {
        sortNow();
    }
}

void RowStore::setSortOrder(SortOrder order) {
    m_sortOrder = order;
    if (m_sorted) {
        sortNow();
    }
}

std::vector<std::uint32_t> RowStore::newOrder() const {
    const std::size_t n = m_rows.size();
    // order[new display position] = old display position; sorted stably so
    // that equal keys keep the order they are shown in.
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    const bool ascending = m_sortOrder == SortOrder::Ascending;
    auto sortBy = [&](const auto& keys) {
        if (ascending) {
            std::stable_sort(order.begin(), order.end(),
                             [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
        } else {
            std::stable_sort(order.begin(), order.end(),
                             [&](std::uint32_t a, std::uint32_t b) { return keys[b] < keys[a]; });
        }
    };

    // Keys are computed once per row, never per comparison.
    const ColumnInfo& column = columnInfo(m_sortKey);
    if (column.sortBy == SortBy::FullPath) {
        const std::vector<std::uint32_t> rank = nameOrder();
        sortBy(rank);
    } else {
        std::vector<std::int64_t> keys(n);
        for (std::size_t row = 0; row < n; ++row) {
            const Row& r = at(row);
            switch (column.sortBy) {
                case SortBy::Kind:
                    // Ascending order puts files before folders.
                    keys[row] = showsAsFolder(r.kind) ? 1 : 0;
                    break;
                case SortBy::Time:
                    // Rows without read facts get the lowest keys, so ascending order shows unread
                    // rows first, then failed rows, then read times.
                    if (r.facts() == Facts::Read) {
                        keys[row] = r.lastWrite.time_since_epoch().count();
                    } else {
                        // Empty before a failure's reason.
                        keys[row] =
                            std::numeric_limits<std::int64_t>::min() + (r.facts() == Facts::Failed ? 1 : 0);
                    }
                    break;
                case SortBy::Flag:
                    // A flag counts as set only on rows whose facts were read.
                    keys[row] = (r.facts() == Facts::Read && (r.attributes & column.attribute) != 0) ? 1 : 0;
                    break;
                case SortBy::FullPath:
                    break;
            }
        }
        sortBy(keys);
    }
    return order;
}

void RowStore::sortNow() {
    std::vector<std::uint32_t> order;
    std::vector<Row> sortedRows;
    std::optional<Index> newIndex;
    // Without an m_answer callback, or below kSortAsideFrom rows, the order is worked out right
    // here.
    if (m_answer && m_rows.size() >= kSortAsideFrom) {
        // A long sort is worked out aside while the window keeps answering:
        // the rows are only read meanwhile, and nothing else changes them.
        // Where the new order scatters the rows (by name or time), moving them
        // would take the window's time too, so they are copied into it aside,
        // at the cost of a second copy for the time of the sort; rows sorted
        // into two groups (by type or a flag) move in place in a moment.
        const SortBy sortBy = columnInfo(m_sortKey).sortBy;
        const bool scattered = sortBy == SortBy::FullPath || sortBy == SortBy::Time;
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        std::thread aside([&] {
            std::vector<std::uint32_t> newToOld = newOrder();
            std::vector<Row> rows;
            if (scattered) {
                rows.reserve(newToOld.size());
                for (std::size_t i = newToOld.size(); i-- > 0;)
                    rows.push_back(at(newToOld[i]));
            }
            // The index of the rows in their new places, made aside as well.
            const std::size_t n = newToOld.size();
            // New store index s holds the row at new display position n-1-s, the same reversal the
            // copy above uses.
            Index index =
                indexFor(n, [&](std::size_t storeIndex) { return at(newToOld[n - 1 - storeIndex]).hash; });
            const std::lock_guard lock(mutex);
            order = std::move(newToOld);
            sortedRows = std::move(rows);
            newIndex = std::move(index);
            done = true;
            ready.notify_one();
        });
        std::unique_lock lock(mutex);
        // Waits in slices of 20 ms and calls m_answer() between them with the mutex released, so
        // the thread can store its results; done is read only under the mutex.
        while (!ready.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; })) {
            lock.unlock();
            m_answer();
            lock.lock();
        }
        lock.unlock();
        // After done is set, the thread has only to release its lock and return, so joining ends
        // the wait.
        aside.join();
    } else {
        order = newOrder();
    }
    if (m_observer != nullptr) {
        m_observer->rowsAboutToBeSorted();
    }
    // Copied rows replace the store whole; with no rows, order is empty and swapping in the empty
    // vector is enough.
    if (!sortedRows.empty() || order.empty()) {
        m_rows.swap(sortedRows);
        std::vector<Row>().swap(sortedRows);
    } else {
        permute(order);
    }
    // The index built aside already matches the new store order; the permute path needs a fresh
    // one.
    if (newIndex) {
        m_slotBits = newIndex->bits;
        m_slots.swap(newIndex->slots);
    } else {
        rebuildIndex();
    }
    if (m_observer != nullptr) {
        // The observer gets order[new display position] = old display position.
        m_observer->rowsSorted(order);
    }
}

void RowStore::permute(const std::vector<std::uint32_t>& order) {
    // Moved in place along the permutation's cycles: a second copy of a
    // million rows would be the largest thing in memory at the end of an intake.
    const std::size_t n = order.size();
    // Gives the store index whose old row moves to storeIndex: store s is display n-1-s, whose old
    // display position is order[n-1-s]. Example with 3 rows and order {2,0,1}: source(0) = 2 -
    // order[2] = 1.
    const auto source = [&](std::size_t storeIndex) { return n - 1 - order[n - 1 - storeIndex]; };
    std::vector<bool> placed(n, false);
    for (std::size_t start = 0; start < n; ++start) {
        if (placed[start])
            continue;
        // Each cycle is walked once: its first row is held aside, each place takes the row from
        // its source, and the held row closes the cycle.
        Row held = m_rows[start];
        std::size_t to = start;
        for (;;) {
            placed[to] = true;
            const std::size_t from = source(to);
            if (from == start) {
                m_rows[to] = held;
                break;
            }
            m_rows[to] = m_rows[from];
            to = from;
        }
    }
}

std::vector<std::uint32_t> RowStore::nameOrder() const {
    // The folded text of a full path is the folded folder text, a separator
    // and the folded name: each folder and each name is folded once, and two
    // rows compare as their whole texts would.
    const std::size_t n = m_rows.size();
    std::unordered_map<FolderId, std::string> folderKeys;
    std::string names;
    std::vector<std::uint32_t> nameStart(n + 1);
    std::vector<const std::string*> folderKey(n);
    static const std::string kSeparator(1, static_cast<char>(Path::preferred_separator));
    for (std::size_t row = 0; row < n; ++row) {
        const Row& r = at(row);
        auto [it, added] = folderKeys.try_emplace(r.folder);
        if (added) {
            it->second = m_fold(displayText(NameView(m_folders.pathText(r.folder))));
            // Adds a separator only when the folder text does not already end in one, as a root
            // does.
            if (it->second.empty() || it->second.back() != kSeparator.back())
                it->second += kSeparator;
        }
        folderKey[row] = &it->second;
        nameStart[row] = static_cast<std::uint32_t>(names.size());
        names += m_fold(displayText(nameOf(r)));
    }
    nameStart[n] = static_cast<std::uint32_t>(names.size());
    const auto name = [&](std::uint32_t row) {
        return std::string_view(names).substr(nameStart[row], nameStart[row + 1] - nameStart[row]);
    };
    // Lexicographic order of folder key + name without building the whole text.
    const auto less = [&](std::uint32_t a, std::uint32_t b) {
        const std::string& fa = *folderKey[a];
        const std::string& fb = *folderKey[b];
        // Rows of one folder share one key string, so only their names need comparing; string_view
        // compares bytes as unsigned char, just as the loop below does.
        if (&fa == &fb)
            return name(a) < name(b);
        const std::string_view parts[2][2] = {{fa, name(a)}, {fb, name(b)}};
        std::size_t pa = 0, ia = 0, pb = 0, ib = 0;
        for (;;) {
            while (pa < 2 && ia == parts[0][pa].size()) {
                ++pa;
                ia = 0;
            }
            while (pb < 2 && ib == parts[1][pb].size()) {
                ++pb;
                ib = 0;
            }
            // A text that runs out first sorts first: folder a with name b (a/b) comes before
            // folder a/b with name c (a/b/c).
            if (pa == 2 || pb == 2)
                return pa == 2 && pb != 2;
            const auto ca = static_cast<unsigned char>(parts[0][pa][ia++]);
            const auto cb = static_cast<unsigned char>(parts[1][pb][ib++]);
            if (ca != cb)
                return ca < cb;
        }
    };
    std::vector<std::uint32_t> byName(n);
    std::iota(byName.begin(), byName.end(), std::uint32_t{0});
    std::stable_sort(byName.begin(), byName.end(), less);
    // Ranks, so that equal texts share one and the stable sort keeps their order.
    std::vector<std::uint32_t> rank(n);
    std::uint32_t current = 0;
    // Neighbours that compare equal get one rank, so the stable sort by rank in newOrder() keeps
    // their shown order.
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && less(byName[i - 1], byName[i]))
            ++current;
        rank[byName[i]] = current;
    }
    return rank;
}

void RowStore::compactNames() {
    std::size_t live = 0;
    for (const Row& row : m_rows)
        live += row.nameLength;
    // Compacts only when the buffer holds more than twice the live bytes plus 4096: with 1000 live
    // bytes, that is above 6000.
    if (m_names.size() <= 2 * live + 4096)
        return;
    std::vector<Path::value_type> names;
    names.reserve(live);
    for (Row& row : m_rows) {
        const NameView name = nameOf(row);
        row.nameOffset = static_cast<std::uint32_t>(names.size());
        names.insert(names.end(), name.begin(), name.end());
    }
    m_names.swap(names);
}

std::uint32_t RowStore::internReason(const std::string& reason) {
    const auto [it, inserted] =
        m_reasonIndex.try_emplace(reason, static_cast<std::uint32_t>(m_reasons.size()));
    if (inserted) {
        m_reasons.push_back(reason);
    }
    return it->second;
}

std::size_t RowStore::slotOf(std::uint32_t hash) const {
    // Fibonacci hashing: the high bits of the product spread weak hashes.
    return static_cast<std::size_t>((hash * 2654435761u) >> (32 - m_slotBits));
}

void RowStore::insertIntoIndex(std::uint32_t storeIndex) {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t pos = slotOf(m_rows[storeIndex].hash);
    while (m_slots[pos] != 0) {
        pos = (pos + 1) & mask;
    }
    // Stores the index plus one, since zero marks an empty slot.
    m_slots[pos] = storeIndex + 1;
}

RowStore::Index RowStore::indexFor(std::size_t rows,
                                   const std::function<std::uint32_t(std::size_t)>& hashAt) {
    Index index;
    // Sized for one row more than asked, so the next addAtTop() still fits at or below half load;
    // with no rows this gives 16 slots.
    index.bits = slotBitsFor(rows + 1);
    index.slots.assign(std::size_t{1} << index.bits, 0);
    const std::size_t mask = index.slots.size() - 1;
    for (std::size_t i = 0; i < rows; ++i) {
        // The formula of slotOf(), but with the new table's bits: while a sort runs aside,
        // m_slotBits still describes the old table.
        std::size_t pos = static_cast<std::size_t>((hashAt(i) * 2654435761u) >> (32 - index.bits));
        while (index.slots[pos] != 0)
            pos = (pos + 1) & mask;
        index.slots[pos] = static_cast<std::uint32_t>(i + 1);
    }
    return index;
}

void RowStore::rebuildIndex() {
    Index index = indexFor(m_rows.size(), [this](std::size_t i) { return m_rows[i].hash; });
    m_slotBits = index.bits;
    m_slots.swap(index.slots);
}

}  // namespace tolvane::platform
