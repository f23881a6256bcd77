#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QTreeView>

#include "platform/path.h"

class QMenu;
class QMimeData;

namespace tolvane::platform {

class WorkListModel;

// The work list in report form: one line per row, whole rows selected, several
// at once. Reports header clicks and mouse clicks to the window; sorting is the
// model's business, never the view's own.
class WorkListView : public QTreeView {
    Q_OBJECT

public:
    explicit WorkListView(QWidget* parent = nullptr);

    // Shows `model` and keeps its selection flags and this view's selection in
    // line. A WorkListModel given to setModel() is attached the same way.
    void setWorkListModel(WorkListModel* model);
    void setModel(QAbstractItemModel* model) override;

    // The local paths a drop names, in the order given; nullopt when the drop
    // carries no list of file names. Reads the raw text/uri-list bytes, so
    // names that are not valid UTF-8 keep every byte.
    static std::optional<std::vector<Path>> droppedPaths(const QMimeData& data);

    // The local paths that files copied in a file manager name, in the order
    // given: text/uri-list, GNOME's and MATE's copied-files forms, KDE's own
    // list; nullopt when the clipboard holds no file names.
    static std::optional<std::vector<Path>> pastedPaths(const QMimeData& data);

    // The menu shown on a right click, the Menu key or Shift+F10 (not owned).
    void setContextMenu(QMenu* menu) { m_contextMenu = menu; }

    // While this answers false, drags are refused (a drop is being taken in).
    void setDropGate(std::function<bool()> acceptsDrops) { m_acceptsDrops = std::move(acceptsDrops); }

Q_SIGNALS:
    // A click on the header of the column at 1-based position `position1Based`.
    void columnClicked(int position1Based);
    // A mouse click in the list, after it has updated the selection.
    void listClicked();
    // Something was dropped on the list; `paths` as droppedPaths() gives them.
    // Sent after the drop has finished, so the source is never kept waiting.
    void dropped(const std::optional<std::vector<tolvane::platform::Path>>& paths);
    // Ctrl+V or Shift+Einfg in the list; `paths` as pastedPaths() gives them.
    void pasted(const std::optional<std::vector<tolvane::platform::Path>>& paths);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Tells an assistive technology of a selection change by its first cell,
    // as QTreeView does, without listing every selected cell first: a
    // selection of a million rows would make seven million indexes for it.
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    // Repaints what is on screen when many rows changed at once, as a
    // refresh changes them: Qt's views measure every changed cell to find
    // what to repaint, seconds for a million rows. The rows keep their one
    // height, so nothing else depends on their texts.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyColumnWidths();
    void showContextMenu(const QPoint& globalPosition);

    bool m_pressed = false;
    std::function<bool()> m_acceptsDrops;
    QMenu* m_contextMenu = nullptr;
};

}  // namespace tolvane::platform
