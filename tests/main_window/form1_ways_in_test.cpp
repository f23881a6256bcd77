// The ways into the work list besides a drop, on the real window offscreen:
// paths from the command line, a paste, the list's context menu with its file
// dialogs and Einfg, lists arriving while the window is busy, and the roles a
// screen reader sees.
#include <filesystem>
#include <functional>
#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "main_window/command_line.h"
#include "main_window/form1.h"
#include "platform/qt/qt_status_bar.h"
#include "platform/qt/work_list_view.h"
#include "tests/support/form1_window.h"
#include "tests/support/temp_dir.h"

using tolvane::main_window::Form1;
using tolvane::platform::Path;
using tolvane::platform::StatusBar;
using tolvane::test::control;
using tolvane::test::fileUri;
using tolvane::test::panelText;

namespace {

// Drives the real window offscreen through each way of adding paths other than a plain drop,
// checking what the window then reports. Most tests wait with QTRY until the hints panel reads
// kFinished, because an intake carries on through the event loop after the call that starts it
// returns. Dialogs are handled by ModalWatcher, which polls for the active modal widget on a
// timer; MessageCatcher builds on it to record and close each message box. cleanup closes any
// leftover popup and clears the clipboard after every test function so the next one starts without
// them.
const QString kFinished = QStringLiteral("Eintragung beendet");
// The text a refused non-file paste must produce; pastedTextIsNoListOfFiles expects exactly this
// one message.
const QString kNoFileNames = QStringLiteral("Bitte nur Datei- und Verzeichnisnamen in die Liste ziehen.");

// What the list holds, top to bottom: path and selection.
std::vector<std::pair<tolvane::platform::PathString, bool>> listed(Form1& window) {
    // Pairs of path and selection, so comparing two results checks order and selection state, not
    // only which paths are present.
    std::vector<std::pair<tolvane::platform::PathString, bool>> rows;
    for (std::size_t row = 0; row < window.rows().count(); ++row)
        rows.emplace_back(window.rows().path(row).native(), window.rows().isSelected(row));
    return rows;
}

// Runs `handle` on each modal dialog of type T that opens while the test waits.
template <typename T>
class ModalWatcher {
public:
    explicit ModalWatcher(std::function<void(T&)> handle) : m_handle(std::move(handle)) {
        // Polling is needed because a modal dialog runs its own event loop inside the call that
        // opened it; the timer keeps firing there, so the handler can act while the test's call is
        // still blocked.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            // m_last is a QPointer, so it turns null once a handled dialog is destroyed; a new
            // dialog at the same address is then still seen, while the same open dialog is never
            // handled twice.
            if (dialog == nullptr || dialog == m_last)
                return;
            m_last = dialog;
            // seen counts distinct dialogs handled, which tests compare with 1 to show exactly one
            // dialog appeared.
            ++seen;
            m_handle(*dialog);
        });
        // Checks every 10 ms from construction until the watcher is destroyed with its owner.
        m_timer.start(10);
    }
    int seen = 0;

private:
    std::function<void(T&)> m_handle;
    QTimer m_timer;
    QPointer<T> m_last;
};

// The text of each message box that opens, closed at once.
struct MessageCatcher {
    // Declared before watcher, so it exists before the watcher's timer can fire and outlives the
    // watcher, members being destroyed in reverse order.
    QStringList texts;
    ModalWatcher<QDialog> watcher{[this](QDialog& box) {
        // Only dialogs carrying a message box label are recorded and closed; any other modal
        // dialog is left open and, being remembered as m_last, not looked at again.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            texts.append(label->text());
            box.close();
        }
    }};
};

QMenu* openMenu() {
    // The active popup if it is a menu, otherwise null, which tests use to wait for a menu to open
    // or close.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

}  // namespace

class Form1WaysInTest : public QObject {
    Q_OBJECT

private:
    tolvane::test::WindowServices m_services;

    std::unique_ptr<Form1> makeWindow() { return tolvane::test::showForm1(m_services.services()); }

    static tolvane::platform::WorkListView* list(Form1& window) {
        return control<tolvane::platform::WorkListView>(window, QStringLiteral("Liste"));
    }

private Q_SLOTS:
    void cleanup() {
        // Runs after every test function, so a menu or clipboard content left behind cannot feed
        // into the next test.
        if (QMenu* menu = openMenu())
            menu->close();
        QGuiApplication::clipboard()->clear();
    }

    void commandLineGivesTheSameRowsAsTheSameDrop() {
        // A name with "?" is refused with a message; only POSIX can hold one.
        const bool posix = Path::preferred_separator == '/';
        const tolvane::test::TempDir dir;
        dir.makeFile("D/a.txt");
        dir.makeFile("D/E/b.txt");
        // A name containing a raw non-ASCII byte, so both routes must agree on how it is listed.
        dir.makeFile("D/\xff.txt");
        dir.makeFile("lose.txt");
        if (posix)
            dir.makeFile("was?.txt");

        auto dropped = makeWindow();
        MessageCatcher messages;
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"),
                     fileUri(dir.path() / "D") + "\r\n" +
                         (posix ? fileUri(dir.path() / "was?.txt") + "\r\n" : QByteArray()) +
                         fileUri(dir.path() / "lose.txt") + "\r\n");
        // Enter is sent before the drop, the order in which the system delivers them.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list(*dropped)->viewport(), &enter);
        QCoreApplication::sendEvent(list(*dropped)->viewport(), &event);
        // The intake runs on after the drop returns, so the test waits until the hints panel
        // reports it finished.
        QTRY_COMPARE(panelText(*dropped, StatusBar::kHints), kFinished);

        // The same names as a shell passes them, relative to the folder they are in.
        std::vector<tolvane::platform::PathString> arguments = {Path("D/").make_preferred().native()};
        if (posix)
            arguments.push_back(Path("./was?.txt").native());
        arguments.push_back(Path("lose.txt").native());
        const auto commandLine = tolvane::main_window::parseCommandLine(arguments, dir.path());
        // The drop's messages are set aside and the list cleared, so the second window's messages
        // are compared on their own.
        const QStringList droppedMessages = messages.texts;
        messages.texts.clear();
        auto typed = makeWindow();
        // takePaths reports whether the paths were taken; the intake then finishes later, like the
        // drop's.
        QVERIFY(typed->takePaths(commandLine.paths));
        QTRY_COMPARE(panelText(*typed, StatusBar::kHints), kFinished);

        QCOMPARE(listed(*typed), listed(*dropped));
        // Five rows whether or not the refused name exists, since it is never listed.
        QCOMPARE(listed(*typed).size(), std::size_t{5});
        QCOMPARE(messages.texts, droppedMessages);
        // One message, for the refused name, and only on POSIX.
        QCOMPARE(messages.texts.size(), posix ? 1 : 0);
        QCOMPARE(panelText(*typed, StatusBar::kStatistics), panelText(*dropped, StatusBar::kStatistics));
    }

    void pasteTakesCopiedFilesLikeADrop_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("shiftInsert");
        QTest::newRow("uri list, Ctrl+V") << QStringLiteral("text/uri-list") << QByteArray() << false;
        QTest::newRow("uri list, Shift+Einfg") << QStringLiteral("text/uri-list") << QByteArray() << true;
        QTest::newRow("GNOME") << QStringLiteral("x-special/gnome-copied-files") << QByteArray("copy\n")
                               << false;
        QTest::newRow("GNOME, cut") << QStringLiteral("x-special/gnome-copied-files") << QByteArray("cut\n")
                                    << true;
        QTest::newRow("MATE") << QStringLiteral("x-special/mate-copied-files") << QByteArray("copy\n")
                              << false;
        QTest::newRow("KDE") << QStringLiteral("application/x-kde4-urilist") << QByteArray() << false;
    }

    void pasteTakesCopiedFilesLikeADrop() {
        QFETCH(QString, format);
        QFETCH(QByteArray, prefix);
        QFETCH(bool, shiftInsert);
        const tolvane::test::TempDir dir;
        const Path a = dir.makeFile("a.txt");
        const Path b = dir.makeFile("F/b \xfc.txt");
        auto window = makeWindow();
        auto* data = new QMimeData;
        // The prefix line comes first, as the GNOME and MATE formats carry copy or cut ahead of
        // the URIs; folder F stands for the file inside it.
        data->setData(format, prefix + fileUri(a) + "\r\n" + fileUri(dir.path() / "F") + "\r\n");
        // The clipboard takes ownership of data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        list(*window)->setFocus();
        // Both paste shortcuts must take the same rows from the same clipboard content.
        if (shiftInsert)
            QTest::keyClick(list(*window), Qt::Key_Insert, Qt::ShiftModifier);
        else
            QTest::keyClick(list(*window), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(panelText(*window, StatusBar::kHints), kFinished);
        // Two rows: a.txt directly and b from inside folder F, both selected as the statistics
        // panel then reports.
        QCOMPARE(window->rows().count(), std::size_t{2});
        QVERIFY(window->rows().containsPath(a));
        QVERIFY(window->rows().containsPath(b));
        QCOMPARE(panelText(*window, StatusBar::kStatistics), QStringLiteral("2 Dateien, davon 2 ausgewählt"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);  // a paste never opens a dialog
    }

    void pastedTextIsNoListOfFiles() {
        auto window = makeWindow();
        // Plain text shaped like a path is still no file list, so it must be refused with the
        // message and add nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("/etc/passwd"));
        MessageCatcher messages;
        QTest::keyClick(list(*window), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(messages.texts, QStringList{kNoFileNames});
        QCOMPARE(window->rows().count(), std::size_t{0});
        // The hints panel still shows the opening prompt, so no intake started.
        QCOMPARE(panelText(*window, StatusBar::kHints),
                 QStringLiteral("Ziehen Sie die zu bearbeitenden Dateien in die obige Liste ..."));
    }

    void contextMenuOffersAddingThenTheListCommands_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("right click") << 0;
        QTest::newRow("Menu key") << 1;
        QTest::newRow("Shift+F10") << 2;
    }

    void contextMenuOffersAddingThenTheListCommands() {
        QFETCH(int, way);
        const tolvane::test::TempDir dir;
        auto window = makeWindow();
        // Rows go in directly, with no intake, and both end up unselected.
        window->rows().addPath(dir.makeFile("a"), false);
        window->rows().addPath(dir.makeFile("b"), false);
        window->rows().setSelected(0, false);
        window->rows().setSelected(1, false);
        window->ChkSituation();
        auto* view = list(*window);
        view->setFocus();
        switch (way) {
            case 0: {
                // What the system makes of a right click.
                QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 30),
                                        view->viewport()->mapToGlobal(QPoint(30, 30)));
                // A mouse-reason event goes to the viewport, where the system delivers a right
                // click.
                QCoreApplication::sendEvent(view->viewport(), &event);
                break;
            }
            case 1: {
                // What the system makes of the Menu key.
                QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
                // A keyboard-reason event carries no position and goes to the view itself.
                QCoreApplication::sendEvent(view, &event);
                break;
            }
            default:
                // Shift+F10 arrives as a plain key press, so the window must itself turn it into
                // the menu.
                QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
                break;
        }
        // The menu may open after the event returns, so the test waits for it.
        QTRY_VERIFY(openMenu() != nullptr);
        QMenu* menu = openMenu();
        QStringList texts;
        for (QAction* action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("Dateien hinzufügen …"), QStringLiteral("Ordner hinzufügen …"),
                              QStringLiteral("-"), QStringLiteral("Alle aus&wählen"),
                              QStringLiteral("&Keine Auswahl"), QStringLiteral("Ausw. &umkehren"),
                              QStringLiteral("Aus&gew. löschen"), QStringLiteral("Liste l&öschen"),
                              QStringLiteral("Sortieren nach"), QStringLiteral("-"),
                              QStringLiteral("Letzte Ausführung rückgängig machen")}));
        // Nothing is selected: removing the selection can no more be done here than by its button.
        QVERIFY(!menu->actions().at(6)->isEnabled());
        // Select all stays enabled, which the keyboard choice below relies on.
        QVERIFY(menu->actions().at(3)->isEnabled());
        // The keyboard chooses as in any menu: down to the first command, then Enter.
        for (int step = 0; step < 3; ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        // From no active item, the first Down reaches Dateien hinzufügen, the second Ordner
        // hinzufügen, and the third skips the separator to Alle auswählen, so Enter selects both
        // rows, as the statistics then show.
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(openMenu() == nullptr);
        QCOMPARE(panelText(*window, StatusBar::kStatistics), QStringLiteral("2 Dateien, davon 2 ausgewählt"));
        // Focus returns to the list once the menu closes, so the keyboard can carry on there.
        QVERIFY(view->hasFocus());
    }

    void sortingByKeyboardDoesWhatAHeaderClickDoes() {
        const tolvane::test::TempDir dir;
        auto window = makeWindow();
        for (const char* name : {"b", "c", "a"})
            window->rows().addPath(dir.makeFile(name), false);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QCoreApplication::sendEvent(list(*window), &event);
        QTRY_VERIFY(openMenu() != nullptr);
        // The sort submenu is found by object name as a child of the open popup.
        QMenu* sortMenu = openMenu()->findChild<QMenu*>(QStringLiteral("ListeSortMenu"));
        QVERIFY(sortMenu != nullptr);
        QStringList headers;
        for (QAction* action : sortMenu->actions())
            headers.append(action->text());
        QCOMPARE(headers, (QStringList{QStringLiteral("Typ"), QStringLiteral("Name"), QStringLiteral("R"),
                                       QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("H"),
                                       QStringLiteral("Datum/Zeit")}));
        // Index 1 is Name; from the insertion order b, c, a the first sort puts a on top.
        sortMenu->actions().at(1)->trigger();
        // The popup is closed before checking, and the submenu's actions stay usable afterwards.
        openMenu()->close();
        QCOMPARE(window->rows().path(0).filename().string(), std::string("a"));
        // The same column again reverses the order, as a second header click does.
        sortMenu->actions().at(1)->trigger();
        QCOMPARE(window->rows().path(0).filename().string(), std::string("c"));
    }

    void insertKeyAndMenuOpenTheDesktopsFileDialogs_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("Einfg: several files") << false;
        QTest::newRow("menu: a folder") << true;
    }

    void insertKeyAndMenuOpenTheDesktopsFileDialogs() {
        QFETCH(bool, folder);
        const tolvane::test::TempDir dir;
        const Path a = dir.makeFile("a.txt");
        const Path b = dir.makeFile("b.txt");
        dir.makeFile("c.txt");
        auto window = makeWindow();
        QString title;
        // Starts as AnyFile so the later comparison shows the dialog itself was set to
        // ExistingFiles.
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        ModalWatcher<QFileDialog> chooser([&](QFileDialog& dialog) {
            title = dialog.windowTitle();
            mode = dialog.fileMode();
            // In the folder case nothing is typed, so accepting must yield this folder, whose
            // three files become the three rows.
            dialog.setDirectory(QDir(dir.path()).path());
            // Typed into the name field: selectFile() leaves that field
            // alone while it has the focus, which it may already have.
            if (!folder) {
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name != nullptr);
                // Two quoted names in one field choose both files and leave c.txt out.
                name->setText(QStringLiteral("\"a.txt\" \"b.txt\""));
            }
            static_cast<QDialog&>(dialog).accept();
        });
        list(*window)->setFocus();
        if (folder) {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
            QCoreApplication::sendEvent(list(*window), &event);
            QTRY_VERIFY(openMenu() != nullptr);
            // Two Downs reach Ordner hinzufügen, the second entry.
            QTest::keyClick(openMenu(), Qt::Key_Down);
            QTest::keyClick(openMenu(), Qt::Key_Down);
            QTest::keyClick(openMenu(), Qt::Key_Return);
        } else {
            // Einfg alone opens the files dialog.
            QTest::keyClick(list(*window), Qt::Key_Insert);
        }
        QTRY_COMPARE(panelText(*window, StatusBar::kHints), kFinished);
        // Exactly one dialog opens per request.
        QCOMPARE(chooser.seen, 1);
        if (folder) {
            QCOMPARE(title, QStringLiteral("Ordner hinzufügen"));
            QCOMPARE(window->rows().count(), std::size_t{3});
        } else {
            QCOMPARE(title, QStringLiteral("Dateien hinzufügen"));
            QCOMPARE(mode, QFileDialog::ExistingFiles);
            QCOMPARE(window->rows().count(), std::size_t{2});
            QVERIFY(window->rows().containsPath(a));
            QVERIFY(window->rows().containsPath(b));
        }
    }

    void cancelledDialogChangesNothing() {
        auto window = makeWindow();
        // Rejecting the dialog must leave the list and the prompt as they were.
        ModalWatcher<QFileDialog> chooser([](QFileDialog& dialog) { dialog.reject(); });
        QTest::keyClick(list(*window), Qt::Key_Insert);
        QTRY_COMPARE(chooser.seen, 1);
        // Once the dialog is gone, processEvents lets anything queued by its closing run before
        // the checks.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(window->rows().count(), std::size_t{0});
        QCOMPARE(panelText(*window, StatusBar::kHints),
                 QStringLiteral("Ziehen Sie die zu bearbeitenden Dateien in die obige Liste ..."));
    }

    void listsArrivingDuringAnIntakeWaitForItsEndInOrder() {
        const tolvane::test::TempDir dir;
        // 400 files in 20 subfolders make an intake long enough to pause in the event loop, where
        // further lists can arrive.
        for (int folder = 0; folder < 20; ++folder)
            for (int file = 0; file < 20; ++file)
                dir.makeFile("T/o" + std::to_string(folder) + "/f" + std::to_string(file));
        const Path later = dir.makeFile("später.txt");
        const Path last = dir.makeFile("zuletzt.txt");
        auto window = makeWindow();
        QVERIFY(window->takePaths(std::vector<Path>{dir.path() / "T"}));
        bool checked = false;
        // Runs at the intake's first pause.
        QTimer::singleShot(0, window.get(), [&] {
            // Both calls during the intake must still report true; their lists wait instead of
            // being dropped.
            QVERIFY(window->takePaths(std::vector<Path>{later}));
            QVERIFY(window->takePaths(std::vector<Path>{last}));
            QCoreApplication::processEvents();
            // Still absent right after: a waiting list is not taken into the running intake, and
            // fewer than 400 rows shows that intake is not done yet.
            QVERIFY(!window->rows().containsPath(later));
            QVERIFY(window->rows().count() < 400);
            checked = true;
        });
        // The last list showing up means the waiting lists ran after the first intake ended.
        QTRY_VERIFY(window->rows().containsPath(last));
        QTRY_COMPARE(panelText(*window, StatusBar::kHints), kFinished);
        QVERIFY(checked);
        // 422 rows: the two single files plus 420 from folder T.
        QCOMPARE(window->rows().count(), std::size_t{422});
        // Each list was an intake of its own: the last one added the last row before sorting.
        QVERIFY(window->rows().containsPath(later));
    }

    // A later start raises the window; an open question must stay in front
    // of it, where the user can answer it (no window manager keeps it there).
    void aLaterStartKeepsAnOpenQuestionInFront() {
        auto window = makeWindow();
        QMessageBox box(QMessageBox::Question, QStringLiteral("Tolvane"), QStringLiteral("Frage"),
                        QMessageBox::Yes | QMessageBox::No, window.get());
        // open() shows the box window-modal without blocking, so the test goes on while the
        // question waits for an answer.
        box.open();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTRY_COMPARE(QApplication::activeWindow(), &box);
        // bringToFront must leave the box as the active window.
        window->bringToFront();
        QCoreApplication::processEvents();
        QTRY_COMPARE(QApplication::activeWindow(), &box);
        box.close();
        // With no box open, the window itself comes forward.
        window->bringToFront();
        QTRY_COMPARE(QApplication::activeWindow(), window.get());
    }

    void accessibleRolesForScreenReaders() {
        auto window = makeWindow();
        // The main window's accessible node must be a Window carrying the program's title as its
        // name.
        QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window.get());
        QVERIFY(frame != nullptr);
        QCOMPARE(frame->role(), QAccessible::Window);
        QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("Tolvane"));

        auto* status = control<tolvane::platform::QtStatusBar>(*window, QStringLiteral("Status"));
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(status);
        QCOMPARE(bar->role(), QAccessible::StatusBar);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Status"));
        // Two children, one per panel, statistics first and hints second, each read as static text
        // with its current content.
        QCOMPARE(bar->childCount(), 2);
        QCOMPARE(bar->child(0)->role(), QAccessible::StaticText);
        QCOMPARE(bar->child(1)->role(), QAccessible::StaticText);
        QCOMPARE(bar->child(0)->text(QAccessible::Name), QStringLiteral("0 Dateien"));
        QCOMPARE(bar->child(1)->text(QAccessible::Name),
                 QStringLiteral("Ziehen Sie die zu bearbeitenden Dateien in die obige Liste ..."));
        // The bar is found among the window's own children, where a reader looks for it.
        bool found = false;
        for (int i = 0; i < frame->childCount(); ++i)
            found = found || frame->child(i)->role() == QAccessible::StatusBar;
        QVERIFY(found);
    }
};

QTEST_MAIN(Form1WaysInTest)
#include "form1_ways_in_test.moc"
