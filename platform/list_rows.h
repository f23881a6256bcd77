#pragma once

#include <cstddef>

#include "platform/attributes.h"
#include "platform/columns.h"
#include "platform/date_time.h"
#include "platform/file_system.h"
#include "platform/folder_table.h"
#include "platform/path.h"
#include "platform/result.h"

namespace tolvane::platform {

// The work list as the program's logic sees it: rows addressed by position in
// display order (0 = top), each an entry (folder, name) of the list's folder
// table with its kind decided when added, a selected flag, and what the last
// refresh read from the disk. Column texts, the full path among them, are
// derived from these values where they are shown.
class ListRows {
public:
    enum class SortOrder : int { Ascending = 0, Descending = 1 };

    virtual ~ListRows() = default;

    virtual std::size_t count() const = 0;

    // The folders the rows lie in; emptied with the list.
    virtual FolderTable& folders() = 0;
    virtual const FolderTable& folders() const = 0;

    virtual FolderId folder(std::size_t row) const = 0;
    // Valid until the list next changes.
    virtual NameView name(std::size_t row) const = 0;
    virtual EntryKind kind(std::size_t row) const = 0;
    virtual bool isSelected(std::size_t row) const = 0;
    virtual void setSelected(std::size_t row, bool selected) = 0;

    // "Ordner" rather than "Datei".
    bool isFolder(std::size_t row) const { return showsAsFolder(kind(row)); }
    // The row's full path, built for the user's eyes and for messages.
    Path path(std::size_t row) const { return Path(folders().entryPath(folder(row), name(row))); }

    // True iff a row with the same full path (by samePath()) is listed.
    virtual bool contains(FolderId folder, NameView name) const = 0;

    // Inserts a selected row at the top; the others move down by one.
    // Precondition: !contains(folder, name) and !sorted(); `name` has at most
    // kMaxNameLength units (no file system has longer names).
    virtual void addAtTop(FolderId folder, NameView name, EntryKind kind) = 0;
    static constexpr std::size_t kMaxNameLength = 0xFFFF;

    // The same by full path, for tests and tools: the path's folder becomes
    // an anchor. Precondition: the path has a folder (see splitLastName()).
    bool containsPath(const Path& path);
    void addPath(const Path& path, bool isFolder);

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
};

}  // namespace tolvane::platform
