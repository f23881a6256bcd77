// The "&Start" command on the real window, offscreen: the failure question in
// a real message box, the window's state after a run, a window that paints but
// takes no input while the run goes on, and the date fields' corrections.
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "main_window/form1.h"
#include "platform/qt/qt_status_bar.h"
#include "tests/support/box_answerer.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/form1_window.h"
#include "tests/support/path_access.h"
#include "tests/support/temp_dir.h"

using tolvane::main_window::Form1;
using tolvane::platform::AttributeWord;
using tolvane::platform::Path;
using tolvane::platform::StatusBar;
using tolvane::test::BoxAnswerer;
using tolvane::test::control;
using tolvane::test::FailingFileSystem;
using tolvane::test::panelText;
namespace attr = tolvane::platform::attr;

namespace {

// The real file system with a hook that runs before every attribute write,
// for what must happen in the middle of a run.
class HookedFileSystem : public FailingFileSystem {
public:
    HookedFileSystem() {
        beforeWriteAttributes = [this](const Path& path, AttributeWord) {
            if (beforeWrite)
                beforeWrite(path);
        };
    }
    std::function<void(const Path&)> beforeWrite;
};

}  // namespace

class Form1ApplyTest : public QObject {
    Q_OBJECT

private:
    HookedFileSystem m_fs;
    std::unique_ptr<tolvane::platform::RegionalFormat> m_regional =
        tolvane::platform::makeNativeRegionalFormat();
    tolvane::test::FixedClock m_clock{{2002, 5, 7, 14, 5, 9}};

    std::unique_ptr<Form1> makeWindow() { return tolvane::test::showForm1({m_fs, m_clock, *m_regional}); }

    // Lists the files "1".."count", top to bottom, all selected, and refreshes.
    static std::vector<Path> fill(Form1& window, const tolvane::test::TempDir& dir, int count) {
        std::vector<Path> paths;
        for (int n = 1; n <= count; ++n)
            paths.push_back(dir.makeFile(std::to_string(n), "x"));
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            window.rows().addPath(*it, false);
        window.ChkSituation();
        return paths;
    }

    AttributeWord flags(const Path& path) {
        return tolvane::test::readAttributes(m_fs, path).value() & attr::kChangeable;
    }

private Q_SLOTS:
    void init() {
        m_fs.clearFailures();
        m_fs.beforeWrite = nullptr;
    }

    void failureQuestionInARealMessageBox_data() {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    // Positions 2 and 5 vanished after they were listed; Yes asks again for 2, No stops.
    void failureQuestionInARealMessageBox() {
        QFETCH(bool, goOn);
        tolvane::test::TempDir dir;
        auto window = makeWindow();
        const std::vector<Path> paths = fill(*window, dir, 6);
        std::filesystem::remove(paths[1]);
        std::filesystem::remove(paths[4]);
        control<QCheckBox>(*window, QStringLiteral("AttribChk_1"))->setCheckState(Qt::Checked);
        // The other flags stay as the files have them (archive, under Wine).
        const AttributeWord before = flags(paths[0]);
        QCOMPARE(flags(paths[5]), before);

        BoxAnswerer answerer;
        answerer.answers = {goOn ? QMessageBox::Yes : QMessageBox::No, QMessageBox::Yes};
        tolvane::test::clickStart(*window);

        const tolvane::platform::Failure gone = tolvane::test::readAttributes(m_fs, paths[1]).failure();
        const QString reason = QString::fromStdString(gone.reason);
        QCOMPARE(answerer.seen.size(), goOn ? 2 : 1);
        QCOMPARE(answerer.seen[0].text, tolvane::test::failureQuestion(paths[4], reason, gone.code));
        QCOMPARE(answerer.seen[0].title, QStringLiteral("Tolvane"));
        QCOMPARE(answerer.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(answerer.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(answerer.seen[0].defaultButton, QMessageBox::Yes);
        if (goOn)
            QCOMPARE(answerer.seen[1].text, tolvane::test::failureQuestion(paths[1], reason, gone.code));

        QCOMPARE(panelText(*window, StatusBar::kHints),
                 goOn ? QStringLiteral("Fertig") : QStringLiteral("Abgebrochen"));
        QCOMPARE(flags(paths[5]), before | attr::kReadOnly);
        QCOMPARE(flags(paths[0]), goOn ? before | attr::kReadOnly : before);
        QCOMPARE(control<QProgressBar>(*window, QStringLiteral("Bar"))->value(), 0);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Paths from a later start or the command line that arrive during a run
    // wait for its end, then are taken as a drop.
    void pathsArrivingDuringARunAreTakenAfterIt() {
        tolvane::test::TempDir dir;
        auto window = makeWindow();
        fill(*window, dir, 3);
        const Path later = dir.makeFile("später");
        const AttributeWord fresh = flags(later);  // archive under Wine, which keeps no other
        control<QCheckBox>(*window, QStringLiteral("AttribChk_2"))->setCheckState(Qt::Checked);
        bool listedDuringRun = true;
        m_fs.beforeWrite = [&](const Path&) {
            if (!window->takePaths(std::vector<Path>{later}))
                return;
            QCoreApplication::processEvents();
            listedDuringRun = window->rows().containsPath(later);
            m_fs.beforeWrite = nullptr;
        };
        tolvane::test::clickStart(*window);
        QVERIFY(!listedDuringRun);
        // The run wrote the three entries; the new one came in afterwards and was not changed.
        QTRY_VERIFY(window->rows().containsPath(later));
        QTRY_COMPARE(panelText(*window, StatusBar::kHints), QStringLiteral("Eintragung beendet"));
        QCOMPARE(window->rows().count(), std::size_t{4});
        QCOMPARE(flags(later), fresh);
    }

    // Clicks that reach the window during a run are dropped, not kept for
    // later; the progress bar keeps painting meanwhile.
    void paintsButTakesNoInputDuringARun() {
        tolvane::test::TempDir dir;
        auto window = makeWindow();
        const std::vector<Path> paths = fill(*window, dir, 3);
        control<QCheckBox>(*window, QStringLiteral("AttribChk_2"))->setCheckState(Qt::Checked);
        QPushButton* clearAll = control<QPushButton>(*window, QStringLiteral("Btn_0"));
        QProgressBar* bar = control<QProgressBar>(*window, QStringLiteral("Bar"));

        int barPaints = 0;
        class PaintCounter : public QObject {
        public:
            explicit PaintCounter(int& count) : m_count(count) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint)
                    ++m_count;
                return false;
            }
            int& m_count;
        } counter(barPaints);
        bar->installEventFilter(&counter);

        int paintsAtFirst = -1;
        int paintsAtLast = -1;
        m_fs.beforeWrite = [&](const Path& path) {
            if (path == paths[2]) {
                paintsAtFirst = barPaints;
                const QPoint centre = clearAll->rect().center();
                for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    QCoreApplication::postEvent(
                        clearAll,
                        new QMouseEvent(type, QPointF(centre), clearAll->mapToGlobal(QPointF(centre)),
                                        Qt::LeftButton,
                                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                        Qt::NoModifier));
                }
                // A slow medium: long enough for the run to let the window paint.
                std::this_thread::sleep_for(std::chrono::milliseconds(120));
            }
            if (path == paths[0])
                paintsAtLast = barPaints;
        };
        tolvane::test::clickStart(*window);
        QCoreApplication::processEvents();

        QCOMPARE(window->rows().count(), std::size_t{3});
        for (const Path& path : paths)
            QCOMPARE(flags(path), attr::kArchive);
        QVERIFY2(paintsAtLast > paintsAtFirst, "the progress bar was not painted during the run");
        QCOMPARE(panelText(*window, StatusBar::kHints), QStringLiteral("Fertig"));
        bar->removeEventFilter(&counter);
    }

    void aCorrectedFieldGetsTheFocusBack() {
        tolvane::test::TempDir dir;
        auto window = makeWindow();
        fill(*window, dir, 1);
        control<QCheckBox>(*window, QStringLiteral("TouchChk"))->setChecked(true);
        window->ChkSituation();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        QLineEdit* month = control<QLineEdit>(*window, QStringLiteral("DateTime_4"));
        QLineEdit* year = control<QLineEdit>(*window, QStringLiteral("DateTime_5"));
        month->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(month->selectedText(), QStringLiteral("5"));
        QTest::keyClicks(month, QStringLiteral("13"));
        QTest::keyClick(month, Qt::Key_Tab);
        QCOMPARE(month->text(), QStringLiteral("12"));
        QCOMPARE(window->NewDateTime().values[4], std::int16_t{12});
        QTRY_VERIFY(month->hasFocus());
        QTRY_COMPARE(month->selectedText(), QStringLiteral("12"));

        // A value in range moves on and is stored.
        QTest::keyClicks(month, QStringLiteral("02"));
        QTest::keyClick(month, Qt::Key_Tab);
        QCOMPARE(month->text(), QStringLiteral("2"));
        QTRY_VERIFY(year->hasFocus());
        QCOMPARE(window->NewDateTime().values[4], std::int16_t{2});
    }
};

QTEST_MAIN(Form1ApplyTest)
#include "form1_apply_test.moc"
