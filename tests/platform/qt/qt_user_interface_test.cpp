/*
 * Tests QtUserInterface, which shows message boxes and yes/no questions over a parent window and
 * manages a busy pointer. showMessage and askYesNo block in a modal loop, so each test first
 * schedules answerNextBox or onNextBox. Their timers fire inside that loop, find the open box,
 * record what it looks like and answer it. Qt's German translations are installed once, before any
 * test, so the buttons carry the texts and access keys the questions are answered with. The busy
 * tests check that setBusy nests as a counter over the application's override cursor.
 */
#include "platform/qt/qt_user_interface.h"

#include <functional>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

using tolvane::platform::QtUserInterface;
using tolvane::platform::UserInterface;

namespace {

// What a message box looked like while it was open.
struct SeenBox {
    bool found = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // BitmapCursor serves as the mark for no override cursor, since no test expects that shape.
    Qt::CursorShape cursor = Qt::BitmapCursor;  // the override cursor's shape, if any
    bool parentIsWindow = false;
};

// Waits for the modal box that the next call opens, records it and presses
// `answer`; gives up after a while so that a missing box cannot hang the test.
void answerNextBox(SeenBox& seen, QMessageBox::StandardButton answer, QWidget* window, int triesLeft = 200) {
    // The check runs 10 ms later, from the event loop that the opened box is running. If no box is
    // up yet, it re-arms itself up to 200 more times and then gives up, leaving `found` false.
    // `seen` is held by reference and must outlive the box.
    QTimer::singleShot(10, [&seen, answer, window, triesLeft] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            if (triesLeft > 0) {
                answerNextBox(seen, answer, window, triesLeft - 1);
            }
            return;
        }
        seen.found = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.format = box->textFormat();
        seen.buttons = box->standardButtons();
        // Turns the default push button back into its standard button, so askYesNo's default can
        // be compared with Yes.
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.cursor = QApplication::overrideCursor() != nullptr ? QApplication::overrideCursor()->shape()
                                                                : Qt::BitmapCursor;
        // True only when the box was parented to the window given to QtUserInterface.
        seen.parentIsWindow = box->parentWidget() == window;
        // NoButton is taken as a request to press Enter, which tests the default button instead of
        // clicking one.
        if (answer == QMessageBox::NoButton) {
            // Enter takes the default button.
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            box->button(answer)->click();
        }
    });
}

// Runs `act` on the modal box that the next call opens; gives up after a
// while so that a missing box cannot hang the test.
void onNextBox(std::function<void(QMessageBox&)> act, int triesLeft = 200) {
    // `act` is moved into each retry, so it runs at most once, on the first box found.
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr)
            act(*box);
        else if (triesLeft > 0)
            onNextBox(std::move(act), triesLeft - 1);
    });
}

// What the user tried on a question before answering it by key.
struct Attempts {
    bool found = false;
    bool closeBox = true;
    bool openAfterEscape = false;
    bool closeRefused = false;
    bool openAfterClose = false;
    QString yesText;
    QString noText;
    bool keyLeftItOpen = false;  // the key answered nothing: the test clicked "No" itself
};

Qt::CursorShape overrideShape() {
    return QApplication::overrideCursor() != nullptr ? QApplication::overrideCursor()->shape()
                                                     : Qt::BitmapCursor;
}

}  // namespace

class QtUserInterfaceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The program loads Qt's German texts; the access keys J and N come from them.
        auto* german = new QTranslator(qApp);
        QVERIFY(german->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                             QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCoreApplication::installTranslator(german);
    }

    void messages_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("expectedIcon");
        QTest::newRow("information") << static_cast<int>(UserInterface::Icon::Information)
                                     << static_cast<int>(QMessageBox::Information);
        QTest::newRow("none") << static_cast<int>(UserInterface::Icon::None)
                              << static_cast<int>(QMessageBox::NoIcon);
        QTest::newRow("stop") << static_cast<int>(UserInterface::Icon::Stop)
                              << static_cast<int>(QMessageBox::Critical);
    }

    void messages() {
        QFETCH(int, icon);
        QFETCH(int, expectedIcon);
        QWidget window;
        window.show();
        QtUserInterface ui(&window);
        SeenBox seen;
        answerNextBox(seen, QMessageBox::Ok, &window);
        // The text holds line breaks and tag-like characters; the box must show them literally, as
        // the PlainText check below confirms.
        ui.showMessage("Die Datei\n/tmp/<b>a</b>.txt\nfehlt.", static_cast<UserInterface::Icon>(icon));
        QVERIFY(seen.found);
        QCOMPARE(seen.title, QStringLiteral("Tolvane"));
        QCOMPARE(seen.icon, static_cast<QMessageBox::Icon>(expectedIcon));
        QCOMPARE(seen.text, QStringLiteral("Die Datei\n/tmp/<b>a</b>.txt\nfehlt."));
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(seen.parentIsWindow);
    }

    void questions_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("yes");
        // With NoButton the helper presses Enter, so the default button decides, and that is Yes.
        QTest::newRow("default button") << static_cast<int>(QMessageBox::NoButton) << true;
        QTest::newRow("yes") << static_cast<int>(QMessageBox::Yes) << true;
        QTest::newRow("no") << static_cast<int>(QMessageBox::No) << false;
    }

    void questions() {
        QFETCH(int, answer);
        QFETCH(bool, yes);
        QWidget window;
        window.show();
        QtUserInterface ui(&window);
        SeenBox seen;
        answerNextBox(seen, static_cast<QMessageBox::StandardButton>(answer), &window);
        QCOMPARE(ui.askYesNo("Möchten Sie fortsetzen?"), yes);
        QVERIFY(seen.found);
        QCOMPARE(seen.title, QStringLiteral("Tolvane"));
        QCOMPARE(seen.text, QStringLiteral("Möchten Sie fortsetzen?"));
        // Questions always use the critical icon, unlike messages, whose icon comes from the
        // caller.
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(seen.defaultButton, QMessageBox::Yes);
    }

    void questionIsAnsweredOnlyByItsButtons_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Enter takes the default") << static_cast<int>(Qt::Key_Return) << true;
        QTest::newRow("Enter on the keypad") << static_cast<int>(Qt::Key_Enter) << true;
        QTest::newRow("J") << static_cast<int>(Qt::Key_J) << true;
        QTest::newRow("N") << static_cast<int>(Qt::Key_N) << false;
    }

    // Escape and a close request leave the question open; `key` then answers it.
    void questionIsAnsweredOnlyByItsButtons() {
        QFETCH(int, key);
        QFETCH(bool, yes);
        QWidget window;
        window.show();
        QtUserInterface ui(&window);
        Attempts seen;
        onNextBox([&seen, key](QMessageBox& box) {
            seen.found = true;
            // Without WindowCloseButtonHint the box offers no close button in its title bar.
            seen.closeBox = box.windowFlags().testFlag(Qt::WindowCloseButtonHint);
            seen.yesText = box.button(QMessageBox::Yes)->text();
            seen.noText = box.button(QMessageBox::No)->text();
            // Keys go where the user's keys go: to the box's focused button.
            QWidget* keys = box.focusWidget() != nullptr ? box.focusWidget() : &box;
            // Escape must not close the question. processEvents lets any close take effect before
            // isVisible is read.
            QTest::keyClick(keys, Qt::Key_Escape);
            QCoreApplication::processEvents();
            seen.openAfterEscape = box.isVisible();
            // The window system's close request, as the close box or Alt+F4 sends it.
            seen.closeRefused = !box.windowHandle()->close();
            QCoreApplication::processEvents();
            seen.openAfterClose = box.isVisible();

            QTest::keyClick(keys, static_cast<Qt::Key>(key));
            // If the key answered nothing, the box would stay open and askYesNo would never
            // return, so after 3 s this clicks No and flags the case. With &box as context, the
            // timer is dropped once the box is destroyed, so a key that did answer leaves
            // keyLeftItOpen false.
            QTimer::singleShot(3000, &box, [&seen, &box] {
                seen.keyLeftItOpen = true;
                box.button(QMessageBox::No)->click();
            });
        });
        const bool answer = ui.askYesNo("Möchten Sie fortsetzen?");
        QVERIFY(seen.found);
        QVERIFY(!seen.closeBox);
        QVERIFY(seen.openAfterEscape);
        QVERIFY(seen.closeRefused);
        QVERIFY(seen.openAfterClose);
        // The & marks J and N as access keys, which is why the J and N rows answer Yes and No.
        QCOMPARE(seen.yesText, QStringLiteral("&Ja"));
        QCOMPARE(seen.noText, QStringLiteral("&Nein"));
        QVERIFY(!seen.keyLeftItOpen);
        QCOMPARE(answer, yes);
    }

    void busyPointerNestsAndNeverUnderflows() {
        QWidget window;
        QtUserInterface ui(&window);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        ui.setBusy(false);  // a surplus "not busy" must not pop someone else's cursor
        QVERIFY(QApplication::overrideCursor() == nullptr);
        ui.setBusy(true);
        QCOMPARE(overrideShape(), Qt::WaitCursor);
        // Two busy calls need two not-busy calls; after only one, the wait cursor stays.
        ui.setBusy(true);
        ui.setBusy(false);
        QCOMPARE(overrideShape(), Qt::WaitCursor);
        ui.setBusy(false);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void questionWhileBusyShowsTheNormalPointer() {
        QWidget window;
        window.show();
        QtUserInterface ui(&window);
        ui.setBusy(true);
        SeenBox seen;
        answerNextBox(seen, QMessageBox::Yes, &window);
        QVERIFY(ui.askYesNo("Möchten Sie fortsetzen?"));
        // While the question is open the pointer is the normal arrow. The wait cursor returns once
        // the question closes and still needs only the one setBusy(false).
        QCOMPARE(seen.cursor, Qt::ArrowCursor);
        QCOMPARE(overrideShape(), Qt::WaitCursor);
        ui.setBusy(false);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void busyPointerGoesWithTheAdapter() {
        {
            QWidget window;
            QtUserInterface ui(&window);
            // The adapter is destroyed while still busy; its destruction must remove the wait
            // cursor it pushed.
            ui.setBusy(true);
        }
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void pendingEventsRun() {
        QWidget window;
        QtUserInterface ui(&window);
        bool ran = false;
        // A queued call runs only when events are processed, so `ran` shows that
        // processPendingEvents dispatched it.
        QMetaObject::invokeMethod(
            &window, [&ran] { ran = true; }, Qt::QueuedConnection);
        ui.processPendingEvents();
        QVERIFY(ran);
    }
};

QTEST_MAIN(QtUserInterfaceTest)
#include "qt_user_interface_test.moc"
