#pragma once

#include <cstddef>

#include "platform/attributes.h"
#include "platform/date_time.h"
#include "platform/path.h"
#include "platform/result.h"

namespace tolvane::platform {

// The work list as the program's logic sees it: rows addressed by position in
// display order (0 = top), each with its path, its type decided when added, a
// selected flag, and what the last refresh read from the disk. Column texts
// are derived from these values where they are shown.
class ListRows {
public:
    // Columns, in header order; also the sort keys.
    enum Column : int { kType = 0, kName, kReadOnly, kArchive, kSystem, kHidden, kDateTime, kColumnCount };
    enum class SortOrder : int { Ascending = 0, Descending = 1 };

    virtual ~ListRows() = default;

    virtual std::size_t count() const = 0;
    // By value: rows keep only the path's text, not its parsed components
    // (which would cost several times the text on a million rows).
    virtual Path path(std::size_t row) const = 0;
    virtual bool isFolder(std::size_t row) const = 0;
    virtual bool isSelected(std::size_t row) const = 0;
    virtual void setSelected(std::size_t row, bool selected) = 0;

    // True iff a row with the same path (by samePath()) is listed.
    virtual bool contains(const Path& path) const = 0;

    // Inserts a selected row at the top; the others move down by one.
    // Precondition: !contains(path) and !sorted().
    virtual void addAtTop(Path path, bool isFolder) = 0;

    // What the refresh read for a row: shown in the columns R, A, S, H and
    // Datum/Zeit. A failed read shows empty letters and the reason.
    virtual void setFacts(std::size_t row, AttributeWord attributes, FileTime lastWrite) = 0;
    virtual void setFailure(std::size_t row, const Failure& failure) = 0;

    // Whole-list selection changes, applied in ranges.
    virtual void selectAll() = 0;
    virtual void selectNone() = 0;
    virtual void invertSelection() = 0;

    // Removes every selected row; the others keep their order.
    virtual void removeSelected() = 0;
    virtual void clear() = 0;

    // Sorting: while sorted() is true, the rows stand in the order of the sort
    // key and order; setting either re-sorts at once. Switching it on sorts
    // once; switching it off keeps the present order.
    virtual bool sorted() const = 0;
    virtual void setSorted(bool sorted) = 0;
    virtual Column sortKey() const = 0;
    virtual void setSortKey(Column key) = 0;
    virtual SortOrder sortOrder() const = 0;
    virtual void setSortOrder(SortOrder order) = 0;

    // Gives the list the keyboard focus.
    virtual void setFocus() = 0;
};

}  // namespace tolvane::platform
