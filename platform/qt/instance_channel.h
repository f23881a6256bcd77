#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "platform/path.h"

class QLocalServer;
class QLocalSocket;

namespace tolvane::platform {

// Where the window of this user session listens for later starts, and the
// lock that lets one start at a time decide whether it opens the window.
struct InstanceAddress {
    QString socketName;  // the socket's full path on POSIX, a pipe name on Windows
    QString lockFile;
};

// The address inside a folder that only this user can enter: on POSIX
// "tolvane" in $XDG_RUNTIME_DIR when that folder is the user's own and closed
// to others, else /tmp/tolvane-<uid>; the folder is made for the user (mode
// 0700) or, where it exists, must be the user's own and not a link. nullopt,
// with the reason in German, when no such folder can be had.
std::optional<InstanceAddress> instanceAddress(std::string& reason);

// The same inside `folder`, which is made or checked as above; for tests.
std::optional<InstanceAddress> instanceAddressIn(const Path& folder, std::string& reason);

enum class HandOver {
    Delivered,  // the window took the paths
    NoWindow,   // nobody listens: this start opens the window itself
    Refused,    // the window is there but takes no more paths just now
    Failed,     // see the reason
};

// Sends `paths` to the window listening at `socketName`, when that window runs
// as this user, and waits for its answer.
HandOver handOverToWindow(const QString& socketName, const std::vector<Path>& paths, std::string& reason);

// The listening side, in the window's process: takes one message per
// connection from a peer of the same user, within bounds of size, time and
// number of connections; anything else is dropped unanswered and has no effect.
class InstanceServer : public QObject {
    Q_OBJECT

public:
    // Receives the paths of each well-formed message; answers whether it took them.
    using Receiver = std::function<bool(std::vector<Path>)>;

    static constexpr int kMaxConnections = 8;

    // How long a connection may take to deliver its message (10 s).
    void setDeadline(int milliseconds) { m_deadlineMs = milliseconds; }

    explicit InstanceServer(Receiver receiver, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at `socketName`; the socket is closed to other users (mode 0600
    // on POSIX, an access list of this user alone for the Windows pipe).
    // `holdsLock`: the caller holds the address's lock, and a socket found
    // there was left behind by a window that is gone and is replaced.
    // Without the lock, a socket found there is left alone.
    bool listen(const QString& socketName, bool holdsLock, std::string& reason);

    // Connections being read now.
    int openConnections() const { return m_open; }

private:
    class Incoming;
    void acceptConnections();
    void read(QLocalSocket* socket, Incoming* incoming);

    Receiver m_receiver;
    QLocalServer* m_server = nullptr;
    int m_open = 0;
    int m_deadlineMs = 10000;
};

}  // namespace tolvane::platform
