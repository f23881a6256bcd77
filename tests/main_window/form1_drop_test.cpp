// A real drop of a temporary tree on the real window, offscreen: rows, order,
// selection, status texts, progress and the boxes afterwards.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "main_window/form1.h"
#include "platform/qt/qt_status_bar.h"
#include "platform/qt/work_list_view.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/form1_window.h"
#include "tests/support/path_access.h"
#include "tests/support/temp_dir.h"

using tolvane::main_window::Form1;
using tolvane::platform::Path;
using tolvane::platform::StatusBar;
using tolvane::test::control;
using tolvane::test::fileUri;
using tolvane::test::panelText;

class Form1DropTest : public QObject {
    Q_OBJECT

private:
    // One set of test services serves every slot; windows are built from its services(), except
    // where a slot puts its own file system in their place.
    tolvane::test::WindowServices m_services;

    // Sends the same pair of events a real drag would, straight to the list's viewport, and fails
    // the calling test if the window does not settle on a copy.
    static void drop(Form1& window, QMimeData& data) {
        auto* list = window.findChild<QTreeView*>(QStringLiteral("Liste"));
        QDropEvent event(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // The enter event goes first so the view has seen the drag arrive before the drop reaches
        // it.
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QCoreApplication::sendEvent(list->viewport(), &event);
        // Never a move: the source must keep its files.
        QCOMPARE(event.dropAction(), Qt::CopyAction);
    }

private Q_SLOTS:
    // Builds a folder with marked files, a subfolder and, where links are possible, a link back to
    // the top, then drops that folder together with a loose file.
    void droppedTreeBecomesSortedSelectedRows() {
        const tolvane::test::TempDir dir;
        const Path hidden = dir.makeFile("D/versteckt.txt");
        const Path readOnly = dir.makeFile("D/E/schreibgeschuetzt.txt");
        const Path odd = dir.makeFile("D/\xff.txt");
        const Path system = dir.makeFile("D/E/system.txt");
        dir.makeFile("D/.punkt");
        const Path loose = dir.makeFile("lose.txt");
        // A link back up is an entry of its own; Windows makes links only
        // with extra rights.
        const bool posix = Path::preferred_separator == '/';
        // The link makes D reachable from inside itself, so the intake must end here without
        // walking into it again.
        if (posix)
            std::filesystem::create_directory_symlink(dir.path() / "D", dir.path() / "D/E/schleife");
        // The attributes go through the services' file system, so the window reads them as it will
        // read any other attribute.
        QVERIFY(
            tolvane::test::writeAttributes(
                *m_services.fs, hidden, tolvane::platform::attr::kHidden | tolvane::platform::attr::kArchive)
                .ok());
        QVERIFY(tolvane::test::writeAttributes(
                    *m_services.fs, readOnly,
                    tolvane::platform::attr::kReadOnly | tolvane::platform::attr::kArchive)
                    .ok());
        QVERIFY(
            tolvane::test::writeAttributes(
                *m_services.fs, system, tolvane::platform::attr::kSystem | tolvane::platform::attr::kArchive)
                .ok());

        // The window is built only after the tree and its attributes exist, so nothing changes
        // under the intake.
        Form1 window(m_services.services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"),
                     fileUri(dir.path() / "D") + "\r\n" + fileUri(loose) + "\r\n");
        drop(window, data);

        // The intake runs on after the drop returns; this waits until the hint panel reports that
        // it has ended.
        QTRY_COMPARE(panelText(window, StatusBar::kHints), QStringLiteral("Eintragung beendet"));
        auto& rows = window.rows();
        // Windows has no link, so the count falls from 7 to 6.
        const std::size_t entries = posix ? 7 : 6;  // 5 files, E and the link; not D, not .punkt
        QCOMPARE(rows.count(), entries);
        // The name made of a stray byte must still end up as a row.
        QVERIFY(rows.containsPath(odd));
        QCOMPARE(rows.containsPath(dir.path() / "D/E/schleife"), posix);
        // A dropped folder yields its contents, not a row for itself.
        QVERIFY(!rows.containsPath(dir.path() / "D"));
        // Every new row is selected once the intake ends.
        for (std::size_t row = 0; row < rows.count(); ++row)
            QVERIFY(rows.isSelected(row));
        // Sorted by "Typ" ascending at the end: the files before the folders.
        QVERIFY(!rows.isFolder(0));
        // The last row is a folder, either E or the link.
        QVERIFY(rows.isFolder(rows.count() - 1));
        QCOMPARE(panelText(window, StatusBar::kStatistics),
                 QStringLiteral("%1 Dateien, davon %1 ausgewählt").arg(entries));
        // The bar is back at 0 once the intake has ended.
        QCOMPARE(window.findChild<QProgressBar*>(QStringLiteral("Bar"))->value(), 0);
        // Some of the selected entries are read-only, hidden or system: grey.
        QCOMPARE(window.findChild<QCheckBox*>(QStringLiteral("AttribChk_1"))->checkState(),
                 Qt::PartiallyChecked);
        // AttribChk_4 is grey for the hidden file, and AttribChk_3 below is grey for the system
        // file.
        QCOMPARE(window.findChild<QCheckBox*>(QStringLiteral("AttribChk_4"))->checkState(),
                 Qt::PartiallyChecked);
        QCOMPARE(window.findChild<QCheckBox*>(QStringLiteral("AttribChk_3"))->checkState(),
                 Qt::PartiallyChecked);
        // A grey box stays enabled while rows are selected.
        QVERIFY(window.findChild<QCheckBox*>(QStringLiteral("AttribChk_1"))->isEnabled());
        // The busy cursor is gone once the intake ends.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // One row lets a command and a column click wait for the intake, and the other closes the
    // window while it runs.
    void commandsDuringAnIntakeWaitAndClosingEndsIt_data() {
        QTest::addColumn<bool>("close");
        QTest::newRow("list command and column click are ignored") << false;
        QTest::newRow("closing the window stops the intake") << true;
    }

    void commandsDuringAnIntakeWaitAndClosingEndsIt() {
        QFETCH(bool, close);
        const tolvane::test::TempDir dir;
        // 20 folders of 20 files give 400 files plus 20 folder rows, which makes 420 rows once T
        // itself is left out.
        for (int folder = 0; folder < 20; ++folder)
            for (int file = 0; file < 20; ++file)
                dir.makeFile("T/o" + std::to_string(folder) + "/f" + std::to_string(file));
        Form1 window(m_services.services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), fileUri(dir.path() / "T") + "\r\n");
        drop(window, data);
        // Runs at the intake's first pause: the drop itself is handled before timers.
        bool ran = false;
        QTimer::singleShot(0, &window, [&] {
            ran = true;
            // Fewer than 420 rows proves the timer fired while the intake was still running.
            QVERIFY(window.rows().count() < 420);
            if (close) {
                window.close();
                return;
            }
            // A list clear and a click on column 2 sent in the middle of the intake.
            window.Btn_Click(tolvane::main_window::Btn::ClearList);
            auto* list = window.findChild<tolvane::platform::WorkListView*>(QStringLiteral("Liste"));
            Q_EMIT list->columnClicked(2);
        });
        if (close) {
            QTRY_VERIFY(ran);
            QTRY_VERIFY(!window.isVisible());
            // After the close the intake stopped short, so some of the 420 rows were never added,
            // and the cursor was put back.
            QVERIFY(window.rows().count() < 420);
            QCOMPARE(QApplication::overrideCursor(), nullptr);
            return;
        }
        // The clear did not empty the list after the fact: all 420 rows are there once the intake
        // ends.
        QTRY_COMPARE(panelText(window, StatusBar::kHints), QStringLiteral("Eintragung beendet"));
        QVERIFY(ran);
        QCOMPARE(window.rows().count(), std::size_t{420});
        // The column click did not take effect either: the list stays sorted by type, as every
        // intake leaves it.
        QCOMPARE(window.rows().sortKey(), tolvane::platform::Column::Type);
    }

    // A click on the list or on "Datum und Zeit ändern" refreshes every row; in
    // the middle of an intake it must wait, not read the rows once more.
    void clicksDuringAnIntakeReadNoRowTwice() {
        // The same 400 files serve both runs, and their reads are counted one file at a time.
        const tolvane::test::TempDir dir;
        std::vector<Path> files;
        for (int folder = 0; folder < 20; ++folder)
            for (int file = 0; file < 20; ++file)
                files.push_back(dir.makeFile("T/o" + std::to_string(folder) + "/f" + std::to_string(file)));
        // Runs a whole intake with its own counting file system and returns how often the files
        // were read. It returns -1 if the window never showed or the intake never ended, and -2 if
        // the click found the intake already past its last file.
        const auto readsOfAnIntake = [&](bool click) {
            tolvane::test::FailingFileSystem fs;
            // Slow listings, as on a share: the intake pauses between folders.
            fs.afterList = [](const Path&, std::vector<tolvane::platform::DirEntry>&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            };
            // The counting file system takes the place of the services' own, while the clock and
            // regional settings stay the shared ones.
            Form1 window({fs, m_services.clock, *m_services.regional});
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                return -1;
            QMimeData data;
            QByteArray uris;
            // The 20 subfolders are dropped one by one, so the intake lists 20 separate folders.
            for (int folder = 0; folder < 20; ++folder)
                uris += fileUri(dir.path() / "T" / ("o" + std::to_string(folder))) + "\r\n";
            data.setData(QStringLiteral("text/uri-list"), uris);
            drop(window, data);
            // At the intake's first pause with rows in the list.
            bool clicked = false;
            QTimer clicker;
            // Polls until the first rows appear and then fires both clicks once. The clicks count
            // as early only while fewer than the 400 files are listed.
            QObject::connect(&clicker, &QTimer::timeout, &window, [&] {
                const std::size_t count = window.rows().count();
                if (count == 0)
                    return;
                clicker.stop();
                clicked = count < 400;
                Q_EMIT control<tolvane::platform::WorkListView>(window, QStringLiteral("Liste"))
                    ->listClicked();
                control<QCheckBox>(window, QStringLiteral("TouchChk"))->click();
            });
            // Without click the timer never starts, which gives the baseline count of reads.
            if (click)
                clicker.start(0);
            if (!QTest::qWaitFor([&] {
                    return panelText(window, StatusBar::kHints) == QStringLiteral("Eintragung beendet");
                }))
                return -1;
            if (click && !clicked)
                return -2;  // the click came too late to show anything
            int reads = 0;
            for (const Path& file : files)
                reads += fs.callCount(tolvane::test::FailingFileSystem::Operation::kReadEntry, file);
            return reads;
        };
        const int plain = readsOfAnIntake(false);
        QVERIFY(plain > 0);
        // With the clicks the count must equal the baseline, so no row was read a second time.
        QCOMPARE(readsOfAnIntake(true), plain);
    }

    // Drops plain text and expects only the message box: no rows, and the hint unchanged.
    void dropWithoutFileNamesShowsTheHintOnly() {
        Form1 window(m_services.services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The box appears once the drop has been handed on: look for it until it is there.
        QString shown;
        // Every 10 ms it looks for a modal box, takes the text of its message label and closes it,
        // so the test does not block on it.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&shown] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr)
                return;
            shown = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            box->close();
        });
        closer.start(10);
        QMimeData data;
        data.setText(QStringLiteral("nur Text"));
        drop(window, data);
        QTRY_VERIFY(!shown.isEmpty());
        QCOMPARE(shown, QStringLiteral("Bitte nur Datei- und Verzeichnisnamen in die Liste ziehen."));
        QCOMPARE(window.rows().count(), std::size_t{0});
        QCOMPARE(panelText(window, StatusBar::kHints),
                 QStringLiteral("Ziehen Sie die zu bearbeitenden Dateien in die obige Liste ..."));
    }

    // Three files are added directly, out of order, and then column 1 of the header is clicked
    // twice.
    void columnClickSortsAndReverses() {
        const tolvane::test::TempDir dir;
        Form1 window(m_services.services());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const char* name : {"b", "c", "a"})
            window.rows().addPath(dir.makeFile(name), false);
        auto* list = window.findChild<QTreeView*>(QStringLiteral("Liste"));
        // Clicks the middle of the header section, with its place taken from the header's
        // viewport.
        const auto click = [list](int column) {
            const QRect section(list->header()->sectionViewportPosition(column), 0,
                                list->header()->sectionSize(column), list->header()->height());
            QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {}, section.center());
        };
        // The first click sorts ascending: b, c, a become a, b, c.
        click(1);
        QCOMPARE(window.rows().path(0).filename().string(), std::string("a"));
        // A second click on the same column reverses the order, so c comes first.
        click(1);
        QCOMPARE(window.rows().path(0).filename().string(), std::string("c"));
        // Sorting leaves the count and the selection as they were.
        QCOMPARE(panelText(window, StatusBar::kStatistics), QStringLiteral("3 Dateien, davon 3 ausgewählt"));
    }
};

QTEST_MAIN(Form1DropTest)
#include "form1_drop_test.moc"
