#include "platform/qt/qt_user_interface.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include "platform/qt/qt_text.h"

namespace tolvane::platform {
namespace {

QMessageBox::Icon qtIcon(UserInterface::Icon icon) {
    switch (icon) {
        case UserInterface::Icon::Information:
            return QMessageBox::Information;
        case UserInterface::Icon::Stop:
            return QMessageBox::Critical;
        case UserInterface::Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Runs a box modally. A question asked in the middle of a busy run must not
// show the busy pointer, or the user would not see that an answer is wanted.
int runBox(QMessageBox& box, bool busy) {
    box.setTextFormat(Qt::PlainText);
    if (busy) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    const int answer = box.exec();
    if (busy) {
        QApplication::restoreOverrideCursor();
    }
    return answer;
}

// Swallows the user's input to every window while it is installed on the
// application; everything else, painting included, passes. A close request
// is input too, unless it is let through.
class InputSwallower : public QObject {
public:
    explicit InputSwallower(bool closeTaken = false) : m_closeTaken(closeTaken) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Close)
            return !m_closeTaken;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::NonClientAreaMouseButtonPress:
            case QEvent::NonClientAreaMouseButtonRelease:
            case QEvent::NonClientAreaMouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::InputMethod:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            default:
                return false;
        }
    }

private:
    bool m_closeTaken;
};

// Keeps a question open until one of its buttons answers it: Escape and a
// close request (the close box, Alt+F4) would otherwise count as "No".
class AnswerByButtonOnly : public QObject {
protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel);
    }
};

const QString& title() {
    static const QString kTitle = QStringLiteral("Tolvane");
    return kTitle;
}

}  // namespace

QtUserInterface::QtUserInterface(QWidget* mainWindow) : m_window(mainWindow) {}

QtUserInterface::~QtUserInterface() {
    // Never leave the application with a pointer that no one will restore.
    while (m_busyDepth > 0) {
        setBusy(false);
    }
}

void QtUserInterface::showMessage(const std::string& text, Icon icon) {
    QMessageBox box(qtIcon(icon), title(), fromUtf8(text), QMessageBox::Ok, m_window);
    runBox(box, m_busyDepth > 0);
}

bool QtUserInterface::askYesNo(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, title(), fromUtf8(text), QMessageBox::Yes | QMessageBox::No,
                    m_window);
    box.setDefaultButton(QMessageBox::Yes);
    // No close box: the question has two answers, and closing is neither.
    box.setWindowFlags((box.windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
    AnswerByButtonOnly answerByButtonOnly;
    box.installEventFilter(&answerByButtonOnly);
    return runBox(box, m_busyDepth > 0) == QMessageBox::Yes;
}

bool QtUserInterface::askQuestion(const std::string& text) {
    QMessageBox box(QMessageBox::Question, title(), fromUtf8(text), QMessageBox::Yes | QMessageBox::No,
                    m_window);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return runBox(box, m_busyDepth > 0) == QMessageBox::Yes;
}

void QtUserInterface::setBusy(bool busy) {
    if (busy) {
        if (m_busyDepth++ == 0) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    } else if (m_busyDepth > 0) {
        if (--m_busyDepth == 0) {
            QApplication::restoreOverrideCursor();
        }
    }
}

void QtUserInterface::beep() {
    QApplication::beep();
}

void QtUserInterface::processPendingEvents() {
    // An intake pauses after every folder listing and every 64 rows, on small
    // folders thousands of times a second. Pauses only a few milliseconds
    // apart share one run of the event loop: the window answers as quickly,
    // and the intake does not spend its time polling an empty queue.
    constexpr qint64 kSharedMs = 4;
    if (m_lastEvents.isValid() && m_lastEvents.elapsed() < kSharedMs)
        return;
    QCoreApplication::processEvents();
    m_lastEvents.start();
}

void QtUserInterface::answerWithoutInput() {
    InputSwallower swallower(true);
    QCoreApplication::instance()->installEventFilter(&swallower);
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&swallower);
}

void QtUserInterface::repaintOnly() {
    // Filtered rather than excluded: excluded input would wait in the queue
    // and act as soon as the run is over.
    InputSwallower swallower;
    QCoreApplication::instance()->installEventFilter(&swallower);
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&swallower);
}

}  // namespace tolvane::platform
