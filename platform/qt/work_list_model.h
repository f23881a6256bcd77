#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QIcon>
#include <QItemSelection>
#include <QPointer>

#include "platform/date_time.h"
#include "platform/list_rows.h"
#include "platform/row_store.h"

class QAbstractItemView;
class QItemSelectionModel;

namespace tolvane::platform {

// The work list as a Qt table model: owns a RowStore and tells its view about
// every change, in ranges and coalesced, so that a million rows stay cheap.
// The rows' selected flags are the truth; the attached view's selection
// follows them and the user's selection flows back into them.
class WorkListModel : public QAbstractTableModel, public ListRows, private RowStore::SortObserver {
    Q_OBJECT

public:
    // `regional` formats the Datum/Zeit column and must outlive the model.
    WorkListModel(QIcon folderIcon, QIcon fileIcon, const RegionalFormat& regional,
                  QObject* parent = nullptr);
    ~WorkListModel() override;

    // Keeps `view`'s selection in line with the flags (both ways). The view
    // must already show this model; call again after the view got a new
    // selection model.
    void attachView(QAbstractItemView* view);

    // Announces pending insertions and column changes to the views now
    // instead of at the next turn of the event loop.
    void flush();

    // Called again and again while a long sort is worked out aside, to let
    // the window answer meanwhile.
    void setAnswer(std::function<void()> answer) { m_store.setAnswer(std::move(answer)); }

    // What a row shows, for views that need more than the column texts.
    const RowStore& store() const { return m_store; }

    // QAbstractItemModel. Rows added since the last flush are not yet shown:
    // view row r is list position r + (rows pending).
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // ListRows.
    std::size_t count() const override { return m_store.count(); }
    FolderTable& folders() override { return m_store.folders(); }
    const FolderTable& folders() const override { return m_store.folders(); }
    FolderId folder(std::size_t row) const override { return m_store.folder(row); }
    NameView name(std::size_t row) const override { return m_store.name(row); }
    EntryKind kind(std::size_t row) const override { return m_store.kind(row); }
    bool isSelected(std::size_t row) const override { return m_store.isSelected(row); }
    void setSelected(std::size_t row, bool selected) override;
    bool contains(FolderId folder, NameView name) const override { return m_store.contains(folder, name); }
    void addAtTop(FolderId folder, NameView name, EntryKind kind) override;
    void setFacts(std::size_t row, AttributeWord attributes, FileTime lastWrite) override;
    void setFailure(std::size_t row, const Failure& failure) override;
    void selectAll() override;
    void selectNone() override;
    void invertSelection() override;
    void removeSelected() override;
    void clear() override;
    bool sorted() const override { return m_store.sorted(); }
    void setSorted(bool sorted) override;
    Column sortKey() const override { return m_store.sortKey(); }
    void setSortKey(Column key) override;
    SortOrder sortOrder() const override { return m_store.sortOrder(); }
    void setSortOrder(SortOrder order) override;

private:
    void rowsAboutToBeSorted() override;
    void rowsSorted(std::span<const std::uint32_t> newToOld) override;

    void scheduleFlush();
    void markChanged(std::size_t row);
    QString text(std::size_t row, int column) const;

    // Selection sync. Writes into the selection model are guarded so that
    // their selectionChanged does not flow back into the flags.
    void takeUserSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void showSelectionRange(int first, int last, bool selected);
    void showAllSelections();
    QItemSelectionModel* selectionModel() const;

    RowStore m_store;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
    const RegionalFormat& m_regional;

    // Rows at the top that the views have not been told about yet.
    int m_pending = 0;
    // View rows whose R..Datum/Zeit columns changed since the last flush;
    // empty while m_changedFirst > m_changedLast.
    int m_changedFirst = 1;
    int m_changedLast = 0;
    bool m_flushPosted = false;
    QElapsedTimer m_sinceFlush;  // spaces the announcements out on long lists

    QPointer<QItemSelectionModel> m_selectionModel;
    QMetaObject::Connection m_selectionConnection;
    int m_syncing = 0;
};

}  // namespace tolvane::platform
