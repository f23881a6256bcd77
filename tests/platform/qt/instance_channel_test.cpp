// The channel from a later start to the open window, with real sockets in a
// temporary folder: what arrives whole is taken, anything else has no effect.
#include "platform/qt/instance_channel.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include "platform/instance_message.h"
#include "tests/support/temp_dir.h"

using tolvane::platform::HandOver;
using tolvane::platform::InstanceServer;
using tolvane::platform::Path;
namespace message = tolvane::platform::instance_message;

namespace {

// An absolute path on this system: its root followed by `rest`.
Path absolute(const std::string& rest) {
    // On POSIX the root is "/", so absolute("b/zwei") is "/b/zwei"; on Windows the current drive's
    // root is used.
    return std::filesystem::current_path().root_path() / Path(rest);
}

QByteArray bytes(const std::string& text) {
    // Takes the size from the string rather than looking for a terminator, so every byte of an
    // encoded message is kept, zero bytes included.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A server in a fresh private folder that records what it is given.
struct Listening {
    tolvane::test::TempDir dir;
    std::vector<std::vector<Path>> received;
    bool answer = true;
    QString socketName;
    // The handler records each delivery before answering with `answer`, so a refused hand-over
    // still shows up in `received`.
    InstanceServer server{[this](std::vector<Path> paths) {
        received.push_back(std::move(paths));
        return answer;
    }};

    // Any failure here ends the whole run through qFatal, since no case can go on without a
    // listening server.
    Listening() {
        std::string reason;
        const auto address = tolvane::platform::instanceAddressIn(dir.path() / "privat", reason);
        if (!address)
            qFatal("no address: %s", reason.c_str());
        socketName = address->socketName;
        if (!server.listen(socketName, true, reason))
            qFatal("cannot listen: %s", reason.c_str());
    }
};

// Sends `data` as a raw peer and waits until the server has answered or hung up.
QByteArray sendRaw(const QString& socketName, const QByteArray& data) {
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(2000))
        return "no connection";
    socket.write(data);
    QByteArray answer;
    // Collects whatever arrives while polling; the wait ends only when the server has closed the
    // connection. On timeout the marker texts returned are not empty, so they fail the comparison
    // with the empty answer that the malformed-message cases expect.
    const bool hungUp = QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return socket.state() == QLocalSocket::UnconnectedState;
        },
        5000);
    return hungUp ? answer : QByteArray("still connected");
}

// handOverToWindow blocks until it is answered, so it runs beside the server's loop.
HandOver handOverBeside(const QString& socketName, const std::vector<Path>& paths, std::string& reason) {
    HandOver result = HandOver::Failed;
    std::atomic<bool> done = false;
    // handOverToWindow runs on its own thread while this thread keeps turning the event loop in
    // qWaitFor, so the server living on this thread can accept and answer. `result` and `reason`
    // are read only after join, which orders the thread's writes before those reads.
    std::thread sender([&] {
        result = tolvane::platform::handOverToWindow(socketName, paths, reason);
        done = true;
    });
    // After 10 s only a warning is given; join still waits for the sender to return.
    if (!QTest::qWaitFor([&] { return done.load(); }, 10000))
        qWarning("the sender still waits");
    sender.join();
    return result;
}

}  // namespace

class InstanceChannelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handedOverPathsArriveInOrderAndTheAnswerIsReported() {
        Listening listening;
        // Three paths in an order that is not sorted, one with a byte outside ASCII. The
        // comparison below requires the same order and the same bytes.
        const std::vector<Path> paths = {absolute("b/zwei"), absolute("a/\xff eins"), absolute("c")};
        std::string reason;
        QCOMPARE(handOverBeside(listening.socketName, paths, reason), HandOver::Delivered);
        QCOMPARE(listening.received.size(), std::size_t{1});
        QVERIFY(listening.received[0] == paths);

        // With the handler now answering false, the sender gets Refused with a reason, and the
        // server has still received the path.
        listening.answer = false;
        QCOMPARE(handOverBeside(listening.socketName, {absolute("d")}, reason), HandOver::Refused);
        QVERIFY(!reason.empty());
        QCOMPARE(listening.received.size(), std::size_t{2});
    }

    void withoutAWindowTheStartOpensItsOwn() {
        const tolvane::test::TempDir dir;
        std::string reason;
        // No server has ever listened on this name, so the hand-over finds no window.
        QCOMPARE(handOverBeside(QString::fromStdU16String((dir.path() / "instance").u16string()),
                                {absolute("a")}, reason),
                 HandOver::NoWindow);
        // A socket left behind by a window that is gone answers no one either.
        // (A Windows pipe goes with the last server that holds it.)
        if (Path::preferred_separator != '/')
            return;
        Listening listening;
        const QString name = listening.socketName;
        {
            // A second server takes over the name of `listening` and is destroyed at the end of
            // the block. Afterwards the name reaches no window, even though `listening` itself is
            // still alive.
            InstanceServer gone([](std::vector<Path>) { return true; });
            QVERIFY(gone.listen(name, true, reason));
        }
        QCOMPARE(handOverBeside(name, {absolute("a")}, reason), HandOver::NoWindow);
    }

    void withoutTheLockALiveWindowsSocketStays() {
        Listening listening;
        std::string reason;
        InstanceServer late([](std::vector<Path>) { return true; });
        // With false as its second argument, listening on a name that a live server holds fails
        // with a reason and leaves that server reachable.
        QVERIFY(!late.listen(listening.socketName, false, reason));
        QVERIFY(!reason.empty());
        QCOMPARE(handOverBeside(listening.socketName, {absolute("a")}, reason), HandOver::Delivered);
        QCOMPARE(listening.received.size(), std::size_t{1});
    }

    void malformedMessagesAreDroppedUnanswered_data() {
        QTest::addColumn<QByteArray>("data");
        const std::string good = *message::encode({absolute("a"), absolute("b")});
        std::string oversized = *message::encode({});
        const auto tooMuch = static_cast<std::uint32_t>(message::kMaxMessageBytes + 1);
        // Overwrites bytes 8 to 11 of an empty message with kMaxMessageBytes + 1, least
        // significant byte first.
        for (std::size_t i = 0; i < 4; ++i)
            oversized[8 + i] = static_cast<char>((tooMuch >> (8 * i)) & 0xffU);
        QTest::newRow("not ours") << QByteArray("GET / HTTP/1.0\r\n\r\n");
        QTest::newRow("announces too much") << bytes(oversized);
        // One byte beyond the end of a complete message.
        QTest::newRow("more than announced") << bytes(good + "x");
        // The second path's root, unit for unit, made "x"s: a relative path.
        const Path::string_type root = std::filesystem::current_path().root_path().native();
        const Path::string_type xs(root.size(), Path::value_type('x'));
        // The root's native code units as raw bytes, sizeof(Path::value_type) bytes each, so the
        // search matches how the path's units were written.
        const auto unitBytes = [](const Path::string_type& units) {
            return QByteArray(reinterpret_cast<const char*>(units.data()),
                              static_cast<qsizetype>(units.size() * sizeof(Path::value_type)));
        };
        QByteArray relative = bytes(good);
        // lastIndexOf finds the root of the later of the two paths. Replacing it with the same
        // number of units keeps the message the same size.
        relative.replace(relative.lastIndexOf(unitBytes(root)), unitBytes(root).size(), unitBytes(xs));
        QTest::newRow("relative path") << relative;
        // Two complete messages back to back on one connection.
        QTest::newRow("two messages") << bytes(good + good);
    }

    void malformedMessagesAreDroppedUnanswered() {
        QFETCH(QByteArray, data);
        Listening listening;
        // An empty answer means the server hung up without writing anything.
        QCOMPARE(sendRaw(listening.socketName, data), QByteArray());
        QVERIFY(listening.received.empty());
        // The server must also let go of the connection, not only ignore its content.
        QTRY_COMPARE(listening.server.openConnections(), 0);
    }

    void aSilentPeerIsCutOffAndOthersStillGetThrough() {
        Listening listening;
        listening.server.setDeadline(200);
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        // Two more peers than kMaxConnections, each sending five bytes and then nothing.
        for (int i = 0; i < InstanceServer::kMaxConnections + 2; ++i) {
            silent.push_back(std::make_unique<QLocalSocket>());
            silent.back()->connectToServer(listening.socketName);
            QVERIFY(silent.back()->waitForConnected(2000));
            // Half a header, then nothing.
            silent.back()->write("TOLVP");
            silent.back()->flush();
        }
        // The count reaches kMaxConnections although more peers are connected. With the deadline
        // at 200, every peer, the extra ones included, ends up disconnected, and the count falls
        // back to zero.
        QTRY_COMPARE(listening.server.openConnections(), InstanceServer::kMaxConnections);
        for (const auto& socket : silent)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QLocalSocket::UnconnectedState, 5000);
        QTRY_COMPARE(listening.server.openConnections(), 0);
        QVERIFY(listening.received.empty());
        std::string reason;
        // With the silent peers gone, a real hand-over still gets through.
        QCOMPARE(handOverBeside(listening.socketName, {absolute("a")}, reason), HandOver::Delivered);
    }
};

QTEST_GUILESS_MAIN(InstanceChannelTest)
#include "instance_channel_test.moc"
