/*
 * Tests a WorkListView shown over a WorkListModel, with a Fixture that builds the model, attaches
 * and shows the view, and reads selection from both sides. Each test compares the model's own
 * flags (flags) with what the view's selection model holds (shown). Covered are the header and
 * column setup, header clicks reporting one-based positions, mouse and keyboard selection writing
 * the flags before listClicked fires, and model-side selection changes reaching the view as
 * contiguous ranges through additions, batches, sorting and removal. A QAbstractItemModelTester in
 * Fatal mode checks every change the model reports.
 */
#include "platform/qt/work_list_view.h"

#include <memory>
#include <string>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "platform/file_system.h"
#include "platform/qt/twips.h"
#include "platform/qt/work_list_model.h"

using tolvane::platform::Column;
using tolvane::platform::ListRows;
using tolvane::platform::WorkListModel;
using tolvane::platform::WorkListView;

namespace {

// A column's number in the Qt model.
constexpr int col(Column column) {
    return static_cast<int>(column);
}

// A shown view over a model of `rows` rows named /d/0 (top) to /d/<rows-1>.
struct Fixture {
    explicit Fixture(int rows) {
        // Counts down because each added row lands on top: for 3 rows it adds /d/2, /d/1, /d/0,
        // leaving /d/0 at row 0. With 0 rows the loop body never runs.
        for (int i = rows; i-- > 0;) {
            model.addPath("/d/" + std::to_string(i), false);
        }
        view.setWorkListModel(&model);
        view.resize(600, 400);
        view.show();
        // Mouse positions from visualRect are only meaningful once the window is exposed; failing
        // to expose only warns, and the tests that click may then fail.
        if (!QTest::qWaitForWindowExposed(&view)) {
            qWarning("view not exposed");
        }
        // Handles events posted during setup before any test measures or clicks.
        QCoreApplication::processEvents();
    }

    // The model's own selection flags, row by row, independent of the view.
    QList<bool> flags() const {
        QList<bool> out;
        for (std::size_t row = 0; row < model.count(); ++row) {
            out.append(model.isSelected(row));
        }
        return out;
    }

    // What the view shows as selected, row by row.
    QList<bool> shown() const {
        QList<bool> out;
        for (int row = 0; row < model.rowCount(); ++row) {
            out.append(view.selectionModel()->isRowSelected(row, {}));
        }
        return out;
    }

    // The centre of the Name cell in viewport coordinates, used as the target of mouse clicks.
    QPoint rowCentre(int row) const { return view.visualRect(model.index(row, col(Column::Name))).center(); }

    // Declared before model because members are built in declaration order and model takes
    // *regional.
    std::unique_ptr<tolvane::platform::RegionalFormat> regional =
        tolvane::platform::makeNativeRegionalFormat();
    WorkListModel model{QIcon(), QIcon(), *regional};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    // Declared last, so it is destroyed first, before the model it points at.
    WorkListView view;
};

}  // namespace

class WorkListViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reportFormSettings() {
        Fixture f(2);
        QVERIFY(!f.view.rootIsDecorated());
        QVERIFY(f.view.uniformRowHeights());
        QVERIFY(!f.view.isSortingEnabled());
        QCOMPARE(f.view.selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(f.view.selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(f.view.acceptDrops());

        // Designed widths in twips, one per column, converted to pixels with the view's logical
        // horizontal DPI.
        const int twips[] = {800, 5000, 300, 300, 300, 300, 1900};
        for (int column = 0; column < 7; ++column) {
            const int designed = tolvane::platform::twipsToPixels(twips[column], f.view.logicalDpiX());
            if (column == 0) {
                // At least as designed, and wide enough for the type word beside its icon.
                QVERIFY(f.view.header()->sectionSize(column) >= designed);
                // The measured width of the word in the view's font plus 16 pixels must fit in
                // column 0.
                QVERIFY(f.view.header()->sectionSize(column) >=
                        16 + f.view.fontMetrics().horizontalAdvance(QStringLiteral("Ordner")));
            } else {
                QCOMPARE(f.view.header()->sectionSize(column), designed);
            }
        }
    }

    void headerClickReportsOneBasedPosition() {
        Fixture f(2);
        QSignalSpy clicked(&f.view, &WorkListView::columnClicked);
        QHeaderView* header = f.view.header();
        for (int column = 0; column < 7; ++column) {
            // The middle of each section in header viewport coordinates, so every click hits the
            // intended column.
            const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        }
        QCOMPARE(clicked.count(), 7);
        for (int column = 0; column < 7; ++column) {
            // The first signal argument is one-based: clicking column 0 reports 1, column 6
            // reports 7.
            QCOMPARE(clicked.at(column).at(0).toInt(), column + 1);
        }
        // The view never sorts by itself.
        QCOMPARE(QDir::fromNativeSeparators(f.model.index(0, col(Column::Name)).data().toString()),
                 QStringLiteral("/d/0"));
        QVERIFY(!f.model.sorted());
    }

    void clickSetsFlagsBeforeListClicked() {
        Fixture f(4);
        // New rows arrive selected, so the flags are cleared before the clicks.
        f.model.selectNone();
        QList<QList<bool>> atClick;
        // Records the flags at the moment listClicked fires, proving the clicks were written into
        // the model before the signal.
        connect(&f.view, &WorkListView::listClicked, this, [&] { atClick.append(f.flags()); });

        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.rowCentre(1));
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ControlModifier, f.rowCentre(3));
        // A Ctrl-click on a selected row toggles it off: row 1 goes back to false while row 3
        // stays true.
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ControlModifier, f.rowCentre(1));

        QCOMPARE(atClick.size(), 3);
        QCOMPARE(atClick[0], QList<bool>({false, true, false, false}));
        QCOMPARE(atClick[1], QList<bool>({false, true, false, true}));
        QCOMPARE(atClick[2], QList<bool>({false, false, false, true}));
    }

    void keyboardSelectionReachesFlags() {
        Fixture f(3);
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.rowCentre(0));
        // Shift+Down from row 0 extends the selection to row 1, which must reach the model's flags
        // too.
        QTest::keyClick(&f.view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(f.flags(), QList<bool>({true, true, false}));
    }

    void flagsShowInTheViewInRanges() {
        Fixture f(6);
        QCOMPARE(f.shown(), QList<bool>(6, true));  // new rows arrive selected

        f.model.selectNone();
        QCOMPARE(f.shown(), QList<bool>(6, false));
        f.model.setSelected(1, true);
        f.model.setSelected(2, true);
        f.model.setSelected(4, true);
        QCOMPARE(f.shown(), QList<bool>({false, true, true, false, true, false}));

        f.model.invertSelection();
        QCOMPARE(f.shown(), QList<bool>({true, false, false, true, false, true}));
        // After inverting, {true, false, false, true, false, true} holds three runs (rows 0, 3 and
        // 5), so three ranges.
        QCOMPARE(f.view.selectionModel()->selection().size(), 3);  // one range per run

        f.model.selectAll();
        QCOMPARE(f.shown(), QList<bool>(6, true));
        QCOMPARE(f.view.selectionModel()->selection().size(), 1);
        QCOMPARE(f.flags(), QList<bool>(6, true));  // the model's own writes do not echo back
    }

    void rowsAddedLaterArriveSelected() {
        Fixture f(2);
        f.model.selectNone();
        f.model.addPath("/d/new", false);
        QCoreApplication::processEvents();
        // The new row lands on top and arrives selected; the two earlier rows keep their cleared
        // flags.
        QCOMPARE(f.shown(), QList<bool>({true, false, false}));
    }

    void intakeInBatchesLeavesOneSelectionRange() {
        Fixture f(0);
        // Twenty batches of 64 rows each, with events handled between batches; QTRY_COMPARE waits
        // until all 1280 rows are in.
        for (int batch = 0; batch < 20; ++batch) {
            for (int i = 0; i < 64; ++i)
                f.model.addPath("/b/" + std::to_string(batch) + "/" + std::to_string(i), false);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(f.model.rowCount(), 20 * 64);
        // Each batch joins the selected block below it: one range, not twenty.
        QCOMPARE(f.view.selectionModel()->selection().size(), 1);
        QCOMPARE(f.shown(), QList<bool>(20 * 64, true));
    }

    void selectionFollowsRowsThroughSortAndRemoval() {
        Fixture f(5);
        f.model.selectNone();
        f.model.setSelected(0, true);  // /d/0
        f.model.setSelected(3, true);  // /d/3
        // Descending by name gives /d/4, /d/3, /d/2, /d/1, /d/0, so selected /d/3 moves to row 1
        // and /d/0 to row 4.
        f.model.setSortKey(Column::Name);
        f.model.setSortOrder(ListRows::SortOrder::Descending);
        f.model.setSorted(true);
        QCOMPARE(QDir::fromNativeSeparators(f.model.index(0, col(Column::Name)).data().toString()),
                 QStringLiteral("/d/4"));
        QCOMPARE(f.shown(), QList<bool>({false, true, false, false, true}));
        QCOMPARE(f.flags(), f.shown());

        // Removes the two selected rows; the three left were all unselected, on both sides.
        f.model.removeSelected();
        QCOMPARE(f.model.rowCount(), 3);
        QCOMPARE(f.shown(), QList<bool>(3, false));
        QCOMPARE(f.flags(), QList<bool>(3, false));
    }
};

QTEST_MAIN(WorkListViewTest)
#include "work_list_view_test.moc"
