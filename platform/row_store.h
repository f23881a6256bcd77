#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/list_rows.h"

namespace tolvane::platform {

// The work list's rows in memory, without any toolkit: built for a million
// rows (a 32-byte record per row, the names in one buffer, O(1) insertion at
// the top, a hash index on the full path). It is the real list behind the Qt
// model and in the tests.
class RowStore : public ListRows {
public:
    // Turns UTF-8 text into a form in which byte order is case-insensitive
    // text order; used for the sort keys only.
    using CaseFold = std::function<std::string(std::string_view utf8)>;

    // What the last refresh left in a row.
    enum class Facts : std::uint8_t { Unread, Read, Failed };

    // Told around every reordering of the rows by a sort, so that a view can
    // move what it remembers by position.
    class SortObserver {
    public:
        virtual ~SortObserver() = default;
        virtual void rowsAboutToBeSorted() = 0;
        // newToOld[i] is the display position that the row now at i held before.
        virtual void rowsSorted(std::span<const std::uint32_t> newToOld) = 0;
    };

    // Folds A-Z to a-z and leaves every other byte alone.
    static std::string asciiCaseFold(std::string_view utf8);

    explicit RowStore(CaseFold fold = asciiCaseFold);

    std::size_t count() const override { return m_rows.size(); }
    FolderTable& folders() override { return m_folders; }
    const FolderTable& folders() const override { return m_folders; }
    FolderId folder(std::size_t row) const override { return at(row).folder; }
    NameView name(std::size_t row) const override { return nameOf(at(row)); }
    EntryKind kind(std::size_t row) const override { return at(row).kind; }
    bool isSelected(std::size_t row) const override { return at(row).selected; }
    void setSelected(std::size_t row, bool selected) override { at(row).selected = selected; }

    bool contains(FolderId folder, NameView name) const override;
    void addAtTop(FolderId folder, NameView name, EntryKind kind) override;

    void setFacts(std::size_t row, AttributeWord attributes, FileTime lastWrite) override;
    void setFailure(std::size_t row, const Failure& failure) override;

    void selectAll() override;
    void selectNone() override;
    void invertSelection() override;

    void removeSelected() override;
    void clear() override;

    bool sorted() const override { return m_sorted; }
    void setSorted(bool sorted) override;
    Column sortKey() const override { return m_sortKey; }
    void setSortKey(Column key) override;
    SortOrder sortOrder() const override { return m_sortOrder; }
    void setSortOrder(SortOrder order) override;

    // What a row shows in the columns R, A, S, H and Datum/Zeit.
    Facts facts(std::size_t row) const { return at(row).facts(); }
    // Preconditions: facts(row) == Facts::Read.
    AttributeWord attributes(std::size_t row) const { return at(row).attributes; }
    FileTime lastWrite(std::size_t row) const { return at(row).lastWrite; }
    // Precondition: facts(row) == Facts::Failed.
    const std::string& failureReason(std::size_t row) const { return m_reasons[at(row).reason]; }

    // Sets the selected flag of the rows first..last (inclusive).
    void setSelectedRange(std::size_t first, std::size_t last, bool selected);

    // Removes `n` rows from position `first` on; the others keep their order.
    void removeRows(std::size_t first, std::size_t n);

    // The observer is not owned; nullptr detaches it.
    void setSortObserver(SortObserver* observer) { m_observer = observer; }

    // Called again and again while a long sort is worked out on a thread of
    // its own, to let the window answer; without it, sorting blocks.
    void setAnswer(std::function<void()> answer) { m_answer = std::move(answer); }
    // Rows from which a sort is worked out aside.
    static constexpr std::size_t kSortAsideFrom = 50000;

private:
    // 32 bytes; the name lives in m_names, the folder in m_folders.
    struct Row {
        FileTime lastWrite{};
        FolderId folder = kNoFolder;
        std::uint32_t nameOffset = 0;  // into m_names
        AttributeWord attributes = 0;
        std::uint32_t hash = 0;    // the full path's identity hash folded to 32 bits, for the index
        std::uint32_t reason = 0;  // index into m_reasons while facts == Failed
        std::uint16_t nameLength = 0;
        EntryKind kind = EntryKind::kFile;
        std::uint8_t factsBits : 2 = 0;  // a Facts
        bool selected : 1 = false;

        Facts facts() const { return static_cast<Facts>(factsBits); }
        void setFacts(Facts facts) {
            factsBits = static_cast<std::uint8_t>(static_cast<unsigned>(facts) & 3u);
        }
    };

    // Rows are stored bottom first, so that a new top row is a push_back.
    Row& at(std::size_t row) { return m_rows[m_rows.size() - 1 - row]; }
    const Row& at(std::size_t row) const { return m_rows[m_rows.size() - 1 - row]; }
    NameView nameOf(const Row& row) const {
        return NameView(m_names.data() + row.nameOffset, row.nameLength);
    }

    void sortNow();
    // order[new display position] = old display position.
    std::vector<std::uint32_t> newOrder() const;
    // Puts the rows in the order `order` gives (new display position -> old).
    void permute(const std::vector<std::uint32_t>& order);
    std::vector<std::uint32_t> nameOrder() const;
    std::uint32_t internReason(const std::string& reason);
    // Drops the names of removed rows once they are most of the buffer.
    void compactNames();

    // Open addressing over store indices (slot value = index + 1, 0 = empty).
    // Only ever grows or is rebuilt whole, so it needs no tombstones.
    std::size_t slotOf(std::uint32_t hash) const;
    void insertIntoIndex(std::uint32_t storeIndex);
    void rebuildIndex();
    struct Index {
        std::vector<std::uint32_t> slots;
        unsigned bits = 0;
    };
    // The index of `rows` rows whose store index i has the hash hashAt(i).
    static Index indexFor(std::size_t rows, const std::function<std::uint32_t(std::size_t)>& hashAt);

    CaseFold m_fold;
    FolderTable m_folders;
    std::vector<Row> m_rows;
    std::vector<Path::value_type> m_names;
    std::vector<std::uint32_t> m_slots;
    unsigned m_slotBits = 0;
    // Failure reasons are few distinct texts, so rows hold an index instead of a copy.
    std::vector<std::string> m_reasons;
    std::unordered_map<std::string, std::uint32_t> m_reasonIndex;
    bool m_sorted = false;
    Column m_sortKey = Column::Type;
    SortOrder m_sortOrder = SortOrder::Ascending;
    SortObserver* m_observer = nullptr;
    std::function<void()> m_answer;
};

}  // namespace tolvane::platform
