#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/path.h"
#include "platform/qt/instance_channel.h"

class QLockFile;

namespace tolvane::main_window {

class Form1;

// One window per user session: a start first offers its paths to the window
// that is open already; only when there is none does it open its own, which
// from then on takes the paths of later starts.
class SessionWindow {
public:
    // At `address`; without one, every start opens a window of its own.
    explicit SessionWindow(std::optional<platform::InstanceAddress> address);
    ~SessionWindow();
    SessionWindow(const SessionWindow&) = delete;
    SessionWindow& operator=(const SessionWindow&) = delete;

    // Hands `paths` to the open window and raises it. The exit code when this
    // start is done with that (also when the window refused them: the reason
    // is shown); nullopt when no window is open and this start opens one.
    // Starts that race are let through one at a time until serve().
    std::optional<int> handOver(const std::vector<platform::Path>& paths);

    // Makes `window` the one that later starts reach, then lets them through.
    // A failure is shown; the window works on without it.
    void serve(Form1& window);

private:
    std::optional<platform::InstanceAddress> m_address;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<platform::InstanceServer> m_server;
};

}  // namespace tolvane::main_window
