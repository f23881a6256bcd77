// The "&Start" command of the real window, offscreen, on what an
// administrator meets in a folder that others can write to: special files
// and folders swapped between the drop and the run. Linux calls (mkfifo,
// links made by a shell).
#include <cerrno>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "main_window/form1.h"
#include "tests/support/box_answerer.h"
#include "tests/support/form1_window.h"
#include "tests/support/temp_dir.h"

using tolvane::main_window::Form1;
using tolvane::platform::Path;
using tolvane::platform::StatusBar;
using tolvane::test::BoxAnswerer;
using tolvane::test::control;
using tolvane::test::failureQuestion;
using tolvane::test::panelText;

class Form1ApplySafetyTest : public QObject {
    Q_OBJECT

private:
    tolvane::test::WindowServices m_services;

    std::unique_ptr<Form1> makeWindow() { return tolvane::test::showForm1(m_services.services()); }

private Q_SLOTS:
    // What an administrator's run meets in a folder others can write to: a
    // FIFO with a writer waiting for a reader, and, before the second run,
    // the folder itself swapped for a link to one outside.
    void aFifoStaysClosedAndASwappedFolderIsNotEntered() {
        tolvane::test::TempDir dir;
        const Path docs = dir.makeFolder("docs");
        const Path report = dir.makeFile("docs/report.txt", "x");
        const Path pipe = docs / "pipe";
        QCOMPARE(::mkfifo(pipe.c_str(), 0644), 0);
        const Path outside = dir.makeFile("outside/report.txt", "y");
        const auto outsideBefore = std::filesystem::last_write_time(outside);

        // Its open blocks until someone opens the FIFO for reading.
        QProcess writer;
        writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf x > \"$0\""),
                                                 QString::fromStdString(pipe.native())});
        QVERIFY(writer.waitForStarted());

        auto window = makeWindow();
        QVERIFY(window->takePaths(std::vector<Path>{report, pipe}));
        QTRY_COMPARE(panelText(*window, StatusBar::kHints), QStringLiteral("Eintragung beendet"));
        QCOMPARE(window->rows().count(), std::size_t{2});
        control<QCheckBox>(*window, QStringLiteral("TouchChk"))->setChecked(true);
        window->ChkSituation();

        BoxAnswerer answerer;
        tolvane::test::clickStart(*window);
        QCOMPARE(panelText(*window, StatusBar::kHints), QStringLiteral("Fertig"));
        QVERIFY(answerer.seen.isEmpty());
        QTest::qWait(200);
        QCOMPARE(writer.state(), QProcess::Running);

        std::filesystem::rename(docs, dir.path() / "docs.old");
        std::filesystem::create_directory_symlink(dir.path() / "outside", docs);
        tolvane::test::clickStart(*window);
        QCOMPARE(panelText(*window, StatusBar::kHints), QStringLiteral("Fertig"));
        const QString replaced = QStringLiteral("Der Eintrag wurde inzwischen ersetzt oder entfernt");
        QCOMPARE(answerer.seen.size(), 2);
        QCOMPARE(answerer.seen[0].text, failureQuestion(report, replaced, ESTALE));
        QCOMPARE(answerer.seen[1].text, failureQuestion(pipe, replaced, ESTALE));
        QCOMPARE(std::filesystem::last_write_time(outside), outsideBefore);
        QCOMPARE(writer.state(), QProcess::Running);
        writer.kill();
        writer.waitForFinished();
    }
};

QTEST_MAIN(Form1ApplySafetyTest)
#include "form1_apply_safety_test.moc"
