#include "platform/qt/work_list_view.h"

#include <algorithm>
#include <array>

#include <QHeaderView>
#include <QMouseEvent>

#include "platform/list_rows.h"
#include "platform/qt/twips.h"
#include "platform/qt/work_list_model.h"

namespace tolvane::platform {
namespace {

// Typ, Name, R, A, S, H, Datum/Zeit.
constexpr std::array<int, ListRows::kColumnCount> kColumnTwips = {800, 5000, 300, 300, 300, 300, 1900};

}  // namespace

WorkListView::WorkListView(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Row heights are not measured row by row: essential for a million rows.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);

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
    // The style's minimum section width is wider than the letter columns.
    header()->setMinimumSectionSize(
        std::min(header()->minimumSectionSize(),
                 twipsToPixels(*std::min_element(kColumnTwips.begin(), kColumnTwips.end()), dpi)));
    for (int column = 0; column < header()->count() && column < ListRows::kColumnCount; ++column) {
        header()->resizeSection(column,
                                twipsToPixels(kColumnTwips.at(static_cast<std::size_t>(column)), dpi));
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

}  // namespace tolvane::platform
