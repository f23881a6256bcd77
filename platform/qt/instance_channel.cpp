#include "platform/qt/instance_channel.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "platform/instance_message.h"
#include "platform/platform_texts.h"
#include "platform/qt/qt_text.h"

#ifdef _WIN32
// sddl.h needs what windows.h declares.
// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tolvane::platform {
namespace {

namespace message = instance_message;

constexpr char kTaken = 'A';
constexpr char kRefused = 'R';
constexpr int kConnectMs = 2000;
constexpr int kAnswerMs = 30000;

QString qtPath(const Path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    // Our own folder names: plain ASCII under a folder the system named.
    return QString::fromLocal8Bit(path.native().c_str());
#endif
}

#ifndef _WIN32

// True iff `folder` exists, is no link, belongs to this user and is closed to
// everyone else; with `make`, creates it first and closes it if it is open.
bool privateFolder(const Path& folder, bool make, std::string& reason) {
    if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = texts::folderCannotBeMade(displayText(folder));
        return false;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        reason = texts::folderMissingOrLink(displayText(folder));
        return false;
    }
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    if (!ok) {
        reason = texts::folderCannotBeChecked(displayText(folder));
    } else if (status.st_uid != ::geteuid()) {
        reason = texts::folderOfAnotherUser(displayText(folder));
        ok = false;
    } else if ((status.st_mode & 077) != 0 && !(make && ::fchmod(fd, 0700) == 0)) {
        reason = texts::folderOpenToOthers(displayText(folder));
        ok = false;
    }
    ::close(fd);
    return ok;
}

// A folder in which others may create names must keep them from removing ours.
bool safeParent(const Path& folder, std::string& reason) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        reason = texts::folderMissing(displayText(folder));
        return false;
    }
    const bool trustedOwner = status.st_uid == 0 || status.st_uid == ::geteuid();
    const bool othersMayWrite = (status.st_mode & 022) != 0;
    if (!trustedOwner || (othersMayWrite && (status.st_mode & S_ISVTX) == 0)) {
        reason = texts::folderUnprotected(displayText(folder));
        return false;
    }
    return true;
}

// True iff the process at the other end of `socket` runs as this user. On
// POSIX the credentials are those the peer had when it connected or listened.
bool samePeerUser(QLocalSocket& socket, bool /*peerIsServer*/) {
#ifdef SO_PEERCRED
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(static_cast<int>(socket.socketDescriptor()), &uid, &gid) != 0)
        return false;
    return uid == ::geteuid();
#endif
}

#else

// The user SID of `process`'s token, as bytes; empty if it cannot be read.
std::vector<unsigned char> userOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    std::vector<unsigned char> sid;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
        const auto* bytes = static_cast<const unsigned char*>(user);
        sid.assign(bytes, bytes + ::GetLengthSid(user));
    }
    ::CloseHandle(token);
    return sid;
}

// This user's SID as text ("S-1-5-21-…"); empty if it cannot be had.
std::wstring ownUserText() {
    auto sid = userOf(::GetCurrentProcess());
    wchar_t* text = nullptr;
    if (sid.empty() || !::ConvertSidToStringSidW(sid.data(), &text))
        return {};
    std::wstring result(text);
    ::LocalFree(text);
    return result;
}

// True iff the process at the other end of the pipe runs as this user. The
// pipe's access list already admits this user alone
// (QLocalServer::UserAccessOption); a window's pipe is checked too, since
// anyone may create a pipe of any free name first.
bool samePeerUser(QLocalSocket& socket, bool peerIsServer) {
    const auto pipe = reinterpret_cast<HANDLE>(socket.socketDescriptor());
    ULONG processId = 0;
    const BOOL known = peerIsServer ? ::GetNamedPipeServerProcessId(pipe, &processId)
                                    : ::GetNamedPipeClientProcessId(pipe, &processId);
    if (!known)
        return false;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr)
        return false;
    const auto peer = userOf(process);
    ::CloseHandle(process);
    return !peer.empty() && peer == userOf(::GetCurrentProcess());
}

#endif

}  // namespace

// What one connection has sent so far; goes with its socket.
class InstanceServer::Incoming : public QObject {
public:
    explicit Incoming(QLocalSocket* socket) : QObject(socket) {}
    QByteArray bytes;
    std::size_t expected = 0;  // the announced total, once the header is in
    bool finished = false;
};

std::optional<InstanceAddress> instanceAddressIn(const Path& folder, std::string& reason) {
#ifdef _WIN32
    (void)reason;
    const Path lock = folder / L"start.lock";
    return InstanceAddress{QStringLiteral("tolvane-") + qtPath(folder.filename()), qtPath(lock)};
#else
    if (!privateFolder(folder, true, reason))
        return std::nullopt;
    return InstanceAddress{qtPath(folder / "instance"), qtPath(folder / "start.lock")};
#endif
}

std::optional<InstanceAddress> instanceAddress(std::string& reason) {
#ifdef _WIN32
    // %TEMP% is the user's own; the pipe's name carries the user's SID, which
    // no other account shares (pipe names are one namespace for all users).
    const std::wstring user = ownUserText();
    const Path folder = Path(QDir::tempPath().toStdWString()) / (L"tolvane-" + user);
    if (user.empty()) {
        reason = texts::folderCannotBeMade(displayText(folder));
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (error) {
        reason = texts::folderCannotBeMade(displayText(folder));
        return std::nullopt;
    }
    return instanceAddressIn(folder, reason);
#else
    std::string runtimeReason;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && privateFolder(Path(runtime), false, runtimeReason)) {
        if (auto address = instanceAddressIn(Path(runtime) / "tolvane", reason))
            return address;
    }
    const Path shared("/tmp");
    if (!safeParent(shared, reason))
        return std::nullopt;
    return instanceAddressIn(shared / ("tolvane-" + std::to_string(::geteuid())), reason);
#endif
}

HandOver handOverToWindow(const QString& socketName, const std::vector<Path>& paths, std::string& reason) {
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(kConnectMs)) {
        if (socket.error() == QLocalSocket::ServerNotFoundError ||
            socket.error() == QLocalSocket::ConnectionRefusedError)
            return HandOver::NoWindow;
        reason = texts::kNoConnection + toUtf8(socket.errorString());
        return HandOver::Failed;
    }
    // The paths go to a window of this user only.
    if (!samePeerUser(socket, true)) {
        reason = texts::kWindowOfAnotherUser;
        return HandOver::Failed;
    }
    const auto bytes = message::encode(paths);
    if (!bytes) {
        reason = texts::kTooManyPaths;
        return HandOver::Failed;
    }
    socket.write(bytes->data(), static_cast<qint64>(bytes->size()));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kAnswerMs)) {
            reason = texts::kPathsRefused + toUtf8(socket.errorString());
            return HandOver::Failed;
        }
    }
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kAnswerMs)) {
        reason = texts::kNoAnswer;
        return HandOver::Failed;
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1 || (answer != kTaken && answer != kRefused)) {
        reason = texts::kUnclearAnswer;
        return HandOver::Failed;
    }
    if (answer == kRefused) {
        reason = texts::kNoMorePaths;
        return HandOver::Refused;
    }
    return HandOver::Delivered;
}

InstanceServer::InstanceServer(Receiver receiver, QObject* parent)
    : QObject(parent), m_receiver(std::move(receiver)), m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(kMaxConnections);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& socketName, bool holdsLock, std::string& reason) {
    // With the lock, whoever left this name behind no longer answers on it.
    // Without it, a window may still be listening there, and listening would
    // take its name (Qt moves a new socket over an old one): ask first.
    if (holdsLock) {
        QLocalServer::removeServer(socketName);
    } else {
        QLocalSocket probe;
        probe.connectToServer(socketName);
        if (probe.waitForConnected(kConnectMs)) {
            probe.abort();
            reason = texts::kCannotListen + std::string(texts::kAnotherWindowListens);
            return false;
        }
    }
    if (!m_server->listen(socketName)) {
        reason = texts::kCannotListen + toUtf8(m_server->errorString());
        return false;
    }
#ifndef _WIN32
    const QByteArray path = socketName.toLocal8Bit();
    if (::chmod(path.constData(), 0600) != 0) {
        reason = texts::kCannotProtect;
        m_server->close();
        return false;
    }
#endif
    return true;
}

void InstanceServer::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_open >= kMaxConnections || !samePeerUser(*socket, false)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        auto* incoming = new Incoming(socket);
        // However it ends, the connection goes away and frees its place.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, incoming] { read(socket, incoming); });
        QTimer::singleShot(m_deadlineMs, incoming, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            read(socket, incoming);
    }
}

void InstanceServer::read(QLocalSocket* socket, Incoming* incoming) {
    if (incoming->finished)
        return;
    // Closing a socket inside its own readyRead crashes Qt: the socket goes
    // once this handler is done, and nothing it still sends is read.
    const auto drop = [socket, incoming] {
        incoming->finished = true;
        QMetaObject::invokeMethod(
            socket,
            [socket] {
                socket->abort();
                socket->deleteLater();
            },
            Qt::QueuedConnection);
    };
    while (socket->bytesAvailable() > 0) {
        const std::size_t target = incoming->expected == 0 ? message::kHeaderSize : incoming->expected;
        const auto have = static_cast<std::size_t>(incoming->bytes.size());
        if (have == target) {
            drop();  // more than the message announced
            return;
        }
        incoming->bytes += socket->read(static_cast<qint64>(target - have));
        if (incoming->expected == 0 &&
            static_cast<std::size_t>(incoming->bytes.size()) == message::kHeaderSize) {
            const auto length = message::announcedLength(std::string_view(
                incoming->bytes.constData(), static_cast<std::size_t>(incoming->bytes.size())));
            if (!length) {
                drop();
                return;
            }
            incoming->expected = *length;
            incoming->bytes.reserve(static_cast<qsizetype>(*length));
        }
    }
    if (incoming->expected == 0 || static_cast<std::size_t>(incoming->bytes.size()) != incoming->expected)
        return;
    auto paths = message::decode(
        std::string_view(incoming->bytes.constData(), static_cast<std::size_t>(incoming->bytes.size())));
    if (!paths) {
        drop();
        return;
    }
    incoming->finished = true;
    incoming->bytes.clear();
    const bool taken = m_receiver(std::move(*paths));
    socket->write(taken ? &kTaken : &kRefused, 1);
    QMetaObject::invokeMethod(socket, &QLocalSocket::disconnectFromServer, Qt::QueuedConnection);
}

}  // namespace tolvane::platform
