#pragma once

#include "platform/user_interface.h"

namespace tolvane::platform {

// Shows the busy pointer for its lifetime, so that the default pointer comes
// back however a pass ends; release() ends it early.
class BusyPointer {
public:
    explicit BusyPointer(UserInterface& ui) : m_ui(ui) { m_ui.setBusy(true); }
    ~BusyPointer() { release(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

    void release() {
        if (m_busy)
            m_ui.setBusy(false);
        m_busy = false;
    }

private:
    UserInterface& m_ui;
    bool m_busy = true;
};

}  // namespace tolvane::platform
