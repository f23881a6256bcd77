#pragma once

#include <string>

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include "platform/user_interface.h"

namespace tolvane::platform {

// Message boxes, the busy pointer, the beep and the event loop for the logic,
// on behalf of one main window (not owned), which parents the boxes.
class QtUserInterface : public UserInterface {
public:
    explicit QtUserInterface(QWidget* mainWindow);
    ~QtUserInterface() override;
    QtUserInterface(const QtUserInterface&) = delete;
    QtUserInterface& operator=(const QtUserInterface&) = delete;

    void showMessage(const std::string& text, Icon icon) override;
    bool askYesNo(const std::string& text) override;
    bool askQuestion(const std::string& text) override;
    // Nested calls count: the pointer is the default one again after as many
    // setBusy(false) as there were setBusy(true); a surplus false does nothing.
    void setBusy(bool busy) override;
    void beep() override;
    void processPendingEvents() override;
    // Drops every user input event that is pending (clicks, keys, wheel,
    // touch, drops, close requests) while painting and other events run.
    void repaintOnly() override;
    void answerWithoutInput() override;

private:
    QPointer<QWidget> m_window;
    int m_busyDepth = 0;
    QElapsedTimer m_lastEvents;  // when pending events last ran
};

}  // namespace tolvane::platform
