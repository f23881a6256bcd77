// One window per user session, with the real program as the second start: it
// hands its paths to the window of this test and ends; a malformed message on
// the window's socket changes nothing. Help and errors need no window.
#include "main_window/session_window.h"

#include <filesystem>
#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "main_window/form1.h"
#include "platform/qt/instance_channel.h"
#include "tests/support/form1_window.h"
#include "tests/support/temp_dir.h"

using tolvane::main_window::Form1;
using tolvane::main_window::SessionWindow;
using tolvane::platform::Path;
using tolvane::platform::StatusBar;
using tolvane::test::panelText;

namespace {

// Hints panel text of a window whose list is empty; the malformed-message case compares against it
// to show that the panel never changed.
const QString kEmptyListHint =
    QStringLiteral("Ziehen Sie die zu bearbeitenden Dateien in die obige Liste ...");

// Turns a platform Path into the QString form that QProcess and QProcessEnvironment take.
QString qt(const Path& path) {
    return QDir(path).path();
}

// Outcome of one start: exitCode stays -1 when the program did not start within 5 s or had not
// ended after 20 s, and is -2 when it did not exit normally; both outputs are read as UTF-8.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program as a user would from `folder` and lets this test's loop
// run (and so serve the window) until it has ended.
Run start(const QStringList& arguments, const Path& folder, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(qt(folder));
    // The child gets the environment with this test's XDG_RUNTIME_DIR, so it computes the same
    // channel address as the SessionWindow served here.
    process.start(QStringLiteral(TOLVANE_EXECUTABLE), arguments);
    Run run;
    // qWaitFor runs this process's event loop while it polls, and that is what lets the served
    // window accept and handle the child's message; a blocking waitForFinished would not serve it.
    // On either timeout the child is killed and reaped, and the run keeps exitCode -1.
    if (!process.waitForStarted(5000) ||
        !QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash is reported as -2 so it can be told apart from the -1 of a start or wait that ran
    // out of time.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // The output is read only once the child has ended, so it holds everything the child wrote.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first, so every
// case sees the runtime folder and environment it prepares.
class SessionWindowTest : public QObject {
    Q_OBJECT

private:
    // Gives showForm1 the services a Form1 needs.
    tolvane::test::WindowServices m_services;
    // A temporary folder that stands as the runtime folder for this process and for every child it
    // starts.
    tolvane::test::TempDir m_runtime;
    // Copied from the system once; initTestCase adds to it, and each start receives it or a copy
    // of it.
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();

private Q_SLOTS:
    // The permissions call replaces every permission bit with owner-only access, which is what the
    // XDG base directory rules ask of a runtime folder.
    void initTestCase() {
        // POSIX keeps the channel in $XDG_RUNTIME_DIR; Windows ignores it.
        std::filesystem::permissions(m_runtime.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        // Setting the variable in this process as well makes instanceAddress here agree with the
        // address the children compute.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(qt(m_runtime.path())));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qt(m_runtime.path()));
        // The offscreen platform lets each child create its GUI without a display.
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    // The second start passes a relative folder and a relative file; the child resolves them
    // against its working folder, and the window ends up with a.txt and the file inside F, which
    // is two rows.
    void secondStartHandsItsPathsToTheOpenWindow() {
        const tolvane::test::TempDir dir;
        const Path a = dir.makeFile("a.txt");
        const Path b = dir.makeFile("F/b.txt");
        std::string reason;
        // instanceAddress puts any reason for failure into `reason`; SessionWindow takes the
        // optional address as it is.
        SessionWindow session(tolvane::platform::instanceAddress(reason));
        // With no window serving yet, handOver yields no value, which is the result that lets this
        // process go on to open its own window.
        QVERIFY2(!session.handOver({}).has_value(), "no window is open yet");
        auto window = tolvane::test::showForm1(m_services.services());
        // From here on, messages arriving on the channel reach this window.
        session.serve(*window);

        const Run second = start({QStringLiteral("F"), QStringLiteral("a.txt")}, dir.path(), m_environment);
        QCOMPARE(second.exitCode, 0);
        QVERIFY2(second.err.isEmpty(), qPrintable(second.err));
        // The entry happens asynchronously after the child has already exited, so the check polls
        // the hints panel until it shows the end text.
        QTRY_COMPARE(panelText(*window, StatusBar::kHints), QStringLiteral("Eintragung beendet"));
        QCOMPARE(window->rows().count(), std::size_t{2});
        QVERIFY(window->rows().containsPath(a));
        QVERIFY(window->rows().containsPath(b));

        // A start without paths only brings the window forward.
        const Run third = start({}, dir.path(), m_environment);
        QCOMPARE(third.exitCode, 0);
        // Handles any message still queued, so the unchanged count of two is not merely a message
        // that was never read.
        QCoreApplication::processEvents();
        QCOMPARE(window->rows().count(), std::size_t{2});
    }

    // Bypasses the encoder and writes raw bytes straight to the served socket, to show that the
    // window drops a message it cannot accept.
    void malformedMessageLeavesTheWindowAsItWas() {
        std::string reason;
        const auto address = tolvane::platform::instanceAddress(reason);
        QVERIFY(address.has_value());
        SessionWindow session(address);
        QVERIFY(!session.handOver({}).has_value());
        auto window = tolvane::test::showForm1(m_services.services());
        session.serve(*window);

        QLocalSocket socket;
        socket.connectToServer(address->socketName);
        QVERIFY(socket.waitForConnected(2000));
        // Right magic and length, but a path that is not absolute.
        QByteArray message("TOLVPTH1\x1a\x00\x00\x00\x01\x00\x00\x00\x06\x00\x00\x00passwd", 26);
        socket.write(message);
        // The window's side closes the connection, and the test waits for that; readAll then shows
        // that nothing was answered.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(socket.readAll(), QByteArray());
        QCoreApplication::processEvents();
        // A refused message adds no rows, leaves the hint in place and opens no modal dialog.
        QCOMPARE(window->rows().count(), std::size_t{0});
        QCOMPARE(panelText(*window, StatusBar::kHints), kEmptyListHint);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // Each row gives arguments, an expected exit code, a prefix of stdout and a part of stderr; an
    // empty expected text skips that check.
    void helpVersionAndErrorsNeedNoWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0
                              << QStringLiteral("Aufruf: tolvane [Optionen] [PFAD …]") << QString();
        QTest::newRow("version") << QStringList{QStringLiteral("-v")} << 0 << QStringLiteral("Tolvane ")
                                 << QString();
        // An unknown option ends with code 2 and names the option, without its dashes, on stderr.
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--gibtsnicht")} << 2 << QString()
                                        << QStringLiteral("Unbekannte Option: gibtsnicht");
    }

    void helpVersionAndErrorsNeedNoWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // A copy, so the variables removed for one row stay in place for the next.
        QProcessEnvironment environment = m_environment;
        // Help and version come before any display is looked for.
        if (exitCode == 0) {
            // Only the rows that end with 0 lose every display setting, so on a system whose GUI
            // needs one they would fail if a display were sought first; the error row keeps the
            // offscreen platform.
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        const tolvane::test::TempDir dir;
        const Run run = start(arguments, dir.path(), environment);
        QCOMPARE(run.exitCode, exitCode);
        // stdout must begin with the expected text, and stderr need only contain its text.
        if (!out.isEmpty())
            QVERIFY2(run.out.startsWith(out), qPrintable(run.out));
        if (!err.isEmpty())
            QVERIFY2(run.err.contains(err), qPrintable(run.err));
    }
};

// QTEST_MAIN builds the application object that the widget checks, such as activeModalWidget,
// need.
QTEST_MAIN(SessionWindowTest)
#include "session_window_test.moc"
