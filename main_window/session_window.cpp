#include "main_window/session_window.h"

#include <string>

#include <QLockFile>

#include "main_window/form1.h"
#include "platform/qt/process_arguments.h"

namespace tolvane::main_window {
namespace {

// Long enough for a first start to open its window on a slow desktop.
constexpr int kLockWaitMs = 15000;

void warn(const std::string& reason) {
    platform::writeCommandLineText(texts::kProgramPrefix + reason + "\n", true);
}

}  // namespace

SessionWindow::SessionWindow(std::optional<platform::InstanceAddress> address)
    : m_address(std::move(address)) {}

SessionWindow::~SessionWindow() = default;

std::optional<int> SessionWindow::handOver(const std::vector<platform::Path>& paths) {
    if (!m_address)
        return std::nullopt;
    m_lock = std::make_unique<QLockFile>(m_address->lockFile);
    if (!m_lock->tryLock(kLockWaitMs))
        warn(texts::lockHeld(m_address->lockFile.toStdString()));
    std::string reason;
    switch (platform::handOverToWindow(m_address->socketName, paths, reason)) {
        case platform::HandOver::Delivered:
            return 0;
        case platform::HandOver::NoWindow:
            return std::nullopt;
        case platform::HandOver::Refused:
        case platform::HandOver::Failed:
            break;
    }
    warn(reason);
    return 1;
}

void SessionWindow::serve(Form1& window) {
    if (!m_address)
        return;
    m_server = std::make_unique<platform::InstanceServer>([&window](std::vector<platform::Path> paths) {
        window.bringToFront();
        // A start without paths only asks for the window.
        return paths.empty() || window.takePaths(std::move(paths));
    });
    std::string reason;
    const bool holdsLock = m_lock && m_lock->isLocked();
    if (!m_server->listen(m_address->socketName, holdsLock, reason)) {
        // Without the lock, the window that keeps the socket takes later starts.
        warn(holdsLock ? reason + texts::kLaterOwnWindows : reason);
        m_server.reset();
    }
    m_lock.reset();
}

}  // namespace tolvane::main_window
