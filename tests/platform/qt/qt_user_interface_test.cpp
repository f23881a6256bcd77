#include "platform/qt/qt_user_interface.h"

#include <functional>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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
    Qt::CursorShape cursor = Qt::BitmapCursor;  // the override cursor's shape, if any
    bool parentIsWindow = false;
};

// Waits for the modal box that the next call opens, records it and presses
// `answer`; gives up after a while so that a missing box cannot hang the test.
void answerNextBox(SeenBox& seen, QMessageBox::StandardButton answer, QWidget* window, int triesLeft = 200) {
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
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.cursor = QApplication::overrideCursor() != nullptr ? QApplication::overrideCursor()->shape()
                                                                : Qt::BitmapCursor;
        seen.parentIsWindow = box->parentWidget() == window;
        if (answer == QMessageBox::NoButton) {
            // Enter takes the default button.
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            box->button(answer)->click();
        }
    });
}

Qt::CursorShape overrideShape() {
    return QApplication::overrideCursor() != nullptr ? QApplication::overrideCursor()->shape()
                                                     : Qt::BitmapCursor;
}

}  // namespace

class QtUserInterfaceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(seen.defaultButton, QMessageBox::Yes);
    }

    void busyPointerNestsAndNeverUnderflows() {
        QWidget window;
        QtUserInterface ui(&window);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        ui.setBusy(false);  // a surplus "not busy" must not pop someone else's cursor
        QVERIFY(QApplication::overrideCursor() == nullptr);
        ui.setBusy(true);
        QCOMPARE(overrideShape(), Qt::WaitCursor);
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
        QCOMPARE(seen.cursor, Qt::ArrowCursor);
        QCOMPARE(overrideShape(), Qt::WaitCursor);
        ui.setBusy(false);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void busyPointerGoesWithTheAdapter() {
        {
            QWidget window;
            QtUserInterface ui(&window);
            ui.setBusy(true);
        }
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void pendingEventsRun() {
        QWidget window;
        QtUserInterface ui(&window);
        bool ran = false;
        QMetaObject::invokeMethod(
            &window, [&ran] { ran = true; }, Qt::QueuedConnection);
        ui.processPendingEvents();
        QVERIFY(ran);
    }
};

QTEST_MAIN(QtUserInterfaceTest)
#include "qt_user_interface_test.moc"
