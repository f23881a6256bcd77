#pragma once

#include <QTreeView>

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

Q_SIGNALS:
    // A click on the header of the column at 1-based position `position1Based`.
    void columnClicked(int position1Based);
    // A mouse click in the list, after it has updated the selection.
    void listClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyColumnWidths();

    bool m_pressed = false;
};

}  // namespace tolvane::platform
