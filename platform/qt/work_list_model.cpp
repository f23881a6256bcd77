#include "platform/qt/work_list_model.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTimer>

#include "platform/qt/qt_text.h"

namespace tolvane::platform {
namespace {

// Above this many separate runs of selected rows, removeSelected() resets the
// model: each run removed on its own would move the whole store once.
constexpr std::size_t kMaxRemovalRuns = 8;

constexpr int kLastColumn = kColumnCount - 1;

int alignment(int column) {
    const bool centred = kColumns.at(static_cast<std::size_t>(column)).alignment == Alignment::Centre;
    return static_cast<int>((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
}

std::string qtCaseFold(std::string_view utf8) {
    return toUtf8(fromUtf8(utf8).toCaseFolded());
}

// Runs of selected rows, top to bottom, as first and last position.
std::vector<std::pair<int, int>> selectedRuns(const RowStore& store) {
    std::vector<std::pair<int, int>> runs;
    const std::size_t n = store.count();
    std::size_t row = 0;
    while (row < n) {
        if (!store.isSelected(row)) {
            ++row;
            continue;
        }
        const std::size_t first = row;
        while (row < n && store.isSelected(row)) {
            ++row;
        }
        runs.emplace_back(static_cast<int>(first), static_cast<int>(row - 1));
    }
    return runs;
}

}  // namespace

WorkListModel::WorkListModel(QIcon folderIcon, QIcon fileIcon, const RegionalFormat& regional,
                             QObject* parent)
    : QAbstractTableModel(parent),
      m_store(qtCaseFold),
      m_folderIcon(std::move(folderIcon)),
      m_fileIcon(std::move(fileIcon)),
      m_regional(regional) {
    m_store.setSortObserver(this);
}

WorkListModel::~WorkListModel() {
    m_store.setSortObserver(nullptr);
}

void WorkListModel::attachView(QAbstractItemView* view) {
    Q_ASSERT(view != nullptr && view->model() == this);
    disconnect(m_selectionConnection);
    m_selectionModel = view->selectionModel();
    if (m_selectionModel != nullptr) {
        m_selectionConnection = connect(m_selectionModel, &QItemSelectionModel::selectionChanged, this,
                                        &WorkListModel::takeUserSelection);
    }
    flush();
    showAllSelections();
}

// ---- Telling the views ----------------------------------------------------

void WorkListModel::scheduleFlush() {
    if (m_flushPosted) {
        return;
    }
    m_flushPosted = true;
    // Each announcement makes the view lay out all of its rows again. On a
    // long list they are spaced out, so that an intake of a million rows
    // costs a few dozen layouts instead of one per pause; the rows still
    // appear several times a second.
    constexpr std::size_t kSpacedFrom = 20000;
    constexpr qint64 kSpacingMs = 200;
    const qint64 wait = m_store.count() >= kSpacedFrom && m_sinceFlush.isValid()
                            ? std::max<qint64>(0, kSpacingMs - m_sinceFlush.elapsed())
                            : 0;
    const auto run = [this] {
        m_flushPosted = false;
        flush();
    };
    if (wait == 0)
        QMetaObject::invokeMethod(this, run, Qt::QueuedConnection);
    else
        QTimer::singleShot(std::chrono::milliseconds(wait), this, run);
}

void WorkListModel::flush() {
    m_sinceFlush.start();
    // Changed rows first: their positions are view positions from before the
    // pending insertions.
    if (m_changedFirst <= m_changedLast) {
        const QModelIndex topLeft = index(m_changedFirst, static_cast<int>(Column::ReadOnly));
        const QModelIndex bottomRight = index(m_changedLast, static_cast<int>(Column::DateTime));
        m_changedFirst = 1;
        m_changedLast = 0;
        Q_EMIT dataChanged(topLeft, bottomRight, {Qt::DisplayRole});
    }
    if (m_pending > 0) {
        const int added = m_pending;
        beginInsertRows(QModelIndex(), 0, added - 1);
        m_pending = 0;
        endInsertRows();
        // New rows arrive selected and nothing can touch their flags before
        // they are announced, so one range covers them; joined with a selected
        // block just below, so that an intake leaves one range, not thousands
        // (every range costs on each paint and each insertion).
        int last = added - 1;
        if (QItemSelectionModel* model = selectionModel()) {
            for (const QItemSelectionRange& range : model->selection()) {
                if (range.top() == added && range.left() == 0 && range.right() == kLastColumn) {
                    last = range.bottom();
                    break;
                }
            }
        }
        showSelectionRange(0, last, true);
    }
}

void WorkListModel::markChanged(std::size_t row) {
    const int viewRow = static_cast<int>(row);
    if (m_changedFirst > m_changedLast) {
        m_changedFirst = viewRow;
        m_changedLast = viewRow;
    } else {
        m_changedFirst = std::min(m_changedFirst, viewRow);
        m_changedLast = std::max(m_changedLast, viewRow);
    }
    scheduleFlush();
}

// ---- QAbstractItemModel ---------------------------------------------------

int WorkListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_store.count()) - m_pending;
}

int WorkListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant WorkListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const std::size_t row = static_cast<std::size_t>(index.row() + m_pending);
    switch (role) {
        case Qt::DisplayRole:
            return text(row, index.column());
        case Qt::DecorationRole:
            if (index.column() == static_cast<int>(Column::Type)) {
                return m_store.isFolder(row) ? m_folderIcon : m_fileIcon;
            }
            return {};
        case Qt::TextAlignmentRole:
            return alignment(index.column());
        default:
            return {};
    }
}

QString WorkListModel::text(std::size_t row, int column) const {
    switch (static_cast<Column>(column)) {
        case Column::Type:
            return fromUtf8(typeWord(m_store.kind(row)));
        case Column::Name:
            return fromUtf8(
                displayText(NameView(m_store.folders().entryPath(m_store.folder(row), m_store.name(row)))));
        case Column::DateTime:
            switch (m_store.facts(row)) {
                case RowStore::Facts::Read:
                    return fromUtf8(m_regional.dateTimeText(m_store.lastWrite(row)));
                case RowStore::Facts::Failed:
                    return fromUtf8(m_store.failureReason(row));
                case RowStore::Facts::Unread:
                    return {};
            }
            return {};
        case Column::ReadOnly:
        case Column::Archive:
        case Column::System:
        case Column::Hidden: {
            const ColumnInfo& info = columnInfo(static_cast<Column>(column));
            if (m_store.facts(row) == RowStore::Facts::Read &&
                (m_store.attributes(row) & info.attribute) != 0)
                return fromUtf8(info.header);
            return {};
        }
    }
    return {};
}

QVariant WorkListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return fromUtf8(kColumns.at(static_cast<std::size_t>(section)).header);
    }
    if (role == Qt::TextAlignmentRole) {
        return alignment(section);
    }
    return {};
}

Qt::ItemFlags WorkListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// ---- ListRows -------------------------------------------------------------

void WorkListModel::addAtTop(FolderId folder, NameView name, EntryKind kind) {
    // Only counted here; the views learn of the new rows in one insertion at
    // the next flush, so an intake of a million rows is not a million updates.
    m_store.addAtTop(folder, name, kind);
    ++m_pending;
    scheduleFlush();
}

void WorkListModel::setFacts(std::size_t row, AttributeWord attributes, FileTime lastWrite) {
    if (m_pending > 0) {
        flush();
    }
    m_store.setFacts(row, attributes, lastWrite);
    markChanged(row);
}

void WorkListModel::setFailure(std::size_t row, const Failure& failure) {
    if (m_pending > 0) {
        flush();
    }
    m_store.setFailure(row, failure);
    markChanged(row);
}

void WorkListModel::setSelected(std::size_t row, bool selected) {
    flush();
    if (m_store.isSelected(row) == selected) {
        return;
    }
    m_store.setSelected(row, selected);
    showSelectionRange(static_cast<int>(row), static_cast<int>(row), selected);
}

void WorkListModel::selectAll() {
    flush();
    m_store.selectAll();
    showAllSelections();
}

void WorkListModel::selectNone() {
    flush();
    m_store.selectNone();
    showAllSelections();
}

void WorkListModel::invertSelection() {
    flush();
    m_store.invertSelection();
    showAllSelections();
}

void WorkListModel::removeSelected() {
    flush();
    const std::vector<std::pair<int, int>> runs = selectedRuns(m_store);
    if (runs.empty()) {
        return;
    }
    ++m_syncing;
    if (runs.size() <= kMaxRemovalRuns) {
        // Bottom run first, so that the positions of the runs above stay valid.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            beginRemoveRows(QModelIndex(), run->first, run->second);
            m_store.removeRows(static_cast<std::size_t>(run->first),
                               static_cast<std::size_t>(run->second - run->first + 1));
            endRemoveRows();
        }
    } else {
        beginResetModel();
        m_store.removeSelected();
        endResetModel();
    }
    --m_syncing;
}

void WorkListModel::clear() {
    ++m_syncing;
    beginResetModel();
    m_store.clear();
    m_pending = 0;
    m_changedFirst = 1;
    m_changedLast = 0;
    endResetModel();
    --m_syncing;
}

void WorkListModel::setSorted(bool sorted) {
    flush();
    m_store.setSorted(sorted);
}

void WorkListModel::setSortKey(Column key) {
    flush();
    m_store.setSortKey(key);
}

void WorkListModel::setSortOrder(SortOrder order) {
    flush();
    m_store.setSortOrder(order);
}

// ---- Sorting --------------------------------------------------------------
// A layout change rather than a reset: the view keeps its current row and
// scroll position, and persistent indexes follow their rows.

void WorkListModel::rowsAboutToBeSorted() {
    ++m_syncing;
    // Emptied first, or the selection model would keep one persistent index
    // per selected row across the layout change; the flags restore it after.
    if (QItemSelectionModel* model = selectionModel()) {
        model->clearSelection();
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
}

void WorkListModel::rowsSorted(std::span<const std::uint32_t> newToOld) {
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        std::vector<int> oldToNew(newToOld.size());
        for (std::size_t now = 0; now < newToOld.size(); ++now) {
            oldToNew[newToOld[now]] = static_cast<int>(now);
        }
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& old : from) {
            to.append(index(oldToNew[static_cast<std::size_t>(old.row())], old.column()));
        }
        changePersistentIndexList(from, to);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    --m_syncing;
    showAllSelections();
}

// ---- Selection sync -------------------------------------------------------

QItemSelectionModel* WorkListModel::selectionModel() const {
    if (m_selectionModel == nullptr || m_selectionModel->model() != this) {
        return nullptr;
    }
    return m_selectionModel.data();
}

void WorkListModel::showSelectionRange(int first, int last, bool selected) {
    QItemSelectionModel* model = selectionModel();
    if (model == nullptr) {
        return;
    }
    ++m_syncing;
    model->select(QItemSelection(index(first, 0), index(last, kLastColumn)),
                  selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    --m_syncing;
}

void WorkListModel::showAllSelections() {
    QItemSelectionModel* model = selectionModel();
    if (model == nullptr) {
        return;
    }
    ++m_syncing;
    // Cleared and then selected in two steps: a single ClearAndSelect makes
    // the selection model compare old and new ranges pairwise.
    model->clearSelection();
    QItemSelection selection;
    for (const auto& [first, last] : selectedRuns(m_store)) {
        selection.append(QItemSelectionRange(index(first, 0), index(last, kLastColumn)));
    }
    if (!selection.isEmpty()) {
        model->select(selection, QItemSelectionModel::Select);
    }
    --m_syncing;
}

void WorkListModel::takeUserSelection(const QItemSelection& selected, const QItemSelection& deselected) {
    if (m_syncing > 0) {
        return;
    }
    // A click can arrive while rows are pending: view rows sit below them.
    const auto apply = [this](const QItemSelection& ranges, bool flag) {
        for (const QItemSelectionRange& range : ranges) {
            if (!range.isValid() || range.model() != this) {
                continue;
            }
            m_store.setSelectedRange(static_cast<std::size_t>(range.top() + m_pending),
                                     static_cast<std::size_t>(range.bottom() + m_pending), flag);
        }
    };
    apply(deselected, false);
    apply(selected, true);
}

}  // namespace tolvane::platform
