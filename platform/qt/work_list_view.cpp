#include "platform/qt/work_list_view.h"

#include <algorithm>
#include <array>

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include "platform/columns.h"
#include "platform/file_system.h"
#include "platform/qt/twips.h"
#include "platform/qt/work_list_model.h"
#include "platform/uri_list.h"

namespace tolvane::platform {
namespace {

// Qt's header asks the selection model, on every paint, whether each whole
// column is selected: a walk over every row. Our header never highlights
// selected sections, so it paints without asking.
class WorkListHeader : public QHeaderView {
public:
    explicit WorkListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid() || model() == nullptr)
            return;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        option.state |= QStyle::State_Raised;
        if (window()->isActiveWindow())
            option.state |= QStyle::State_Active;
        option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        const QVariant alignment = model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole);
        if (alignment.isValid())
            option.textAlignment = Qt::Alignment(alignment.toInt());
        const int visual = visualIndex(logicalIndex);
        const int last = count() - 1;
        option.position = count() == 1     ? QStyleOptionHeader::OnlyOneSection
                          : visual == 0    ? QStyleOptionHeader::Beginning
                          : visual == last ? QStyleOptionHeader::End
                                           : QStyleOptionHeader::Middle;
        option.selectedPosition = QStyleOptionHeader::NotAdjacent;
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
    }
};

}  // namespace

WorkListView::WorkListView(QWidget* parent) : QTreeView(parent) {
    setHeader(new WorkListHeader(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Row heights are not measured row by row: essential for a million rows.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    // Anything may be dropped: what is not a list of file names is answered with a hint.
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);

    QHeaderView* head = header();
    head->setSectionsClickable(true);
    head->setSectionsMovable(false);
    head->setSortIndicatorShown(false);
    head->setStretchLastSection(false);
    connect(head, &QHeaderView::sectionClicked, this,
            [this](int logicalIndex) { Q_EMIT columnClicked(logicalIndex + 1); });
}

void WorkListView::setWorkListModel(WorkListModel* model) {
    setModel(model);
}

void WorkListView::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    applyColumnWidths();
    if (auto* workList = qobject_cast<WorkListModel*>(model)) {
        workList->attachView(this);
    }
}

void WorkListView::applyColumnWidths() {
    const int dpi = logicalDpiX();
    const auto narrowest =
        std::min_element(kColumns.begin(), kColumns.end(),
                         [](const auto& a, const auto& b) { return a.widthTwips < b.widthTwips; });
    // The style's minimum section width is wider than the letter columns.
    header()->setMinimumSectionSize(
        std::min(header()->minimumSectionSize(), twipsToPixels(narrowest->widthTwips, dpi)));
    for (int column = 0; column < header()->count() && column < kColumnCount; ++column) {
        header()->resizeSection(column,
                                twipsToPixels(kColumns.at(static_cast<std::size_t>(column)).widthTwips, dpi));
    }
    // The type word must stay readable beside its icon, whatever the font.
    const int type = static_cast<int>(Column::Type);
    if (header()->count() > type) {
        const int margins = 3 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
        const int icon = iconSize().isValid() ? iconSize().width()
                                              : style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        int word = 0;
        for (const EntryKind kind : {EntryKind::kFile, EntryKind::kFolder})
            word = std::max(word, fontMetrics().horizontalAdvance(QString::fromUtf8(typeWord(kind))));
        if (header()->sectionSize(type) < icon + margins + word)
            header()->resizeSection(type, icon + margins + word);
    }
}

void WorkListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // QTreeView's own override only adds the announcement made below.
    QAbstractItemView::selectionChanged(selected, deselected);  // NOLINT(bugprone-parent-virtual-call)
    if (!QAccessible::isActive() || model() == nullptr)
        return;
    const auto announce = [this](const QItemSelection& ranges, QAccessible::Event type) {
        for (const QItemSelectionRange& range : ranges) {
            if (!range.isValid())
                continue;
            // The child number of a cell: rows below the header, columns across.
            const int headerRows = header()->isHidden() ? 0 : 1;
            QAccessibleEvent event(this, type);
            event.setChild((range.top() + headerRows) * model()->columnCount() + range.left());
            QAccessible::updateAccessibility(&event);
            return;
        }
    };
    announce(selected, QAccessible::SelectionAdd);
    announce(deselected, QAccessible::SelectionRemove);
}

void WorkListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles) {
    // Below this many rows Qt's own handling costs nothing worth saving.
    constexpr int kMeasuredRows = 64;
    if (!topLeft.isValid() || !bottomRight.isValid() || bottomRight.row() - topLeft.row() < kMeasuredRows) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setFirstColumn(topLeft.column());
        event.setLastRow(bottomRight.row());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
}

void WorkListView::mousePressEvent(QMouseEvent* event) {
    m_pressed = true;
    QTreeView::mousePressEvent(event);
}

void WorkListView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    // Only a press that began in the list makes a click; the selection has
    // been updated by the press and the release by now.
    if (m_pressed) {
        m_pressed = false;
        Q_EMIT listClicked();
    }
}

std::optional<std::vector<Path>> WorkListView::droppedPaths(const QMimeData& data) {
    static const QString kUriList = QStringLiteral("text/uri-list");
    if (!data.hasFormat(kUriList))
        return std::nullopt;
    const QByteArray bytes = data.data(kUriList);
    std::vector<Path> paths =
        localPathsFromUriList(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (paths.empty())
        return std::nullopt;
    return paths;
}

std::optional<std::vector<Path>> WorkListView::pastedPaths(const QMimeData& data) {
    const auto bytesOf = [&data](const QString& format) {
        const QByteArray bytes = data.data(format);
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    if (auto paths = droppedPaths(data))
        return paths;
    for (const QString& format :
         {QStringLiteral("x-special/gnome-copied-files"), QStringLiteral("x-special/mate-copied-files")}) {
        if (!data.hasFormat(format))
            continue;
        auto paths = localPathsFromCopiedFiles(bytesOf(format));
        if (paths && !paths->empty())
            return paths;
    }
    // KDE's list also names places that are no local files (trash:/, desktop:/); those are left out.
    static const QString kKdeList = QStringLiteral("application/x-kde4-urilist");
    if (data.hasFormat(kKdeList)) {
        std::vector<Path> paths = localPathsFromUriList(bytesOf(kKdeList));
        if (!paths.empty())
            return paths;
    }
    return std::nullopt;
}

void WorkListView::keyPressEvent(QKeyEvent* event) {
    const bool paste = event->matches(QKeySequence::Paste) ||
                       (event->key() == Qt::Key_V && event->modifiers() == Qt::ControlModifier) ||
                       (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier);
    if (paste) {
        event->accept();
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        auto paths = copied != nullptr ? pastedPaths(*copied) : std::nullopt;
        Q_EMIT pasted(paths);
        return;
    }
    // Windows turns Shift+F10 into a context menu event of its own.
    const bool menuKey = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier &&
                         QGuiApplication::platformName() != QStringLiteral("windows");
    if (menuKey && m_contextMenu != nullptr) {
        event->accept();
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menuEvent);
        return;
    }
    QTreeView::keyPressEvent(event);
}

void WorkListView::contextMenuEvent(QContextMenuEvent* event) {
    if (m_contextMenu == nullptr) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->reason() != QContextMenuEvent::Keyboard) {
        showContextMenu(event->globalPos());
        return;
    }
    // From the keyboard the menu opens at the current row, where the user looks.
    QRect row = visualRect(currentIndex());
    QPoint at = row.isValid() ? QPoint(row.left() + 8, row.bottom()) : QPoint(8, 8);
    at = viewport()->rect().contains(at) ? at : QPoint(8, 8);
    showContextMenu(viewport()->mapToGlobal(at));
}

void WorkListView::showContextMenu(const QPoint& globalPosition) {
    // Not exec(): the list's handlers must not run inside a loop of the menu's own.
    m_contextMenu->popup(globalPosition);
}

void WorkListView::dragEnterEvent(QDragEnterEvent* event) {
    if (m_acceptsDrops && !m_acceptsDrops()) {
        event->ignore();
        return;
    }
    // Copy, never move: the source must not delete what it dragged here.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void WorkListView::dragMoveEvent(QDragMoveEvent* event) {
    if (m_acceptsDrops && !m_acceptsDrops()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void WorkListView::dropEvent(QDropEvent* event) {
    if (m_acceptsDrops && !m_acceptsDrops()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    auto paths = droppedPaths(*event->mimeData());
    // The intake lets events run; it must not run inside the drag's own event.
    QMetaObject::invokeMethod(
        this, [this, paths = std::move(paths)] { Q_EMIT dropped(paths); }, Qt::QueuedConnection);
}

}  // namespace tolvane::platform
