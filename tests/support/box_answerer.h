#pragma once

// Answers the message boxes of the real window in tests, and the text of the
// run's question after a failure.
#include <deque>

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include "platform/path.h"

namespace tolvane::test {

// Answers every message box that opens, from a queue, and keeps what it showed.
class BoxAnswerer : public QObject {
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };

    BoxAnswerer() {
        connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start(10);
    }

    std::deque<QMessageBox::StandardButton> answers;
    QList<Seen> seen;

private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        const QMessageBox::StandardButton button = box->defaultButton() != nullptr
                                                       ? box->standardButton(box->defaultButton())
                                                       : QMessageBox::NoButton;
        seen.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), button});
        const QMessageBox::StandardButton reply = answers.empty() ? QMessageBox::Yes : answers.front();
        if (!answers.empty())
            answers.pop_front();
        box->button(reply)->click();
    }
    QTimer m_timer;
};

inline QString failureQuestion(const platform::Path& path, const QString& reason, int code) {
    return QStringLiteral("Folgendes Objekt ließ sich nicht bearbeiten:\n") +
           QString::fromStdString(path.string()) + QStringLiteral("\n\nGrund:\n") + reason +
           QStringLiteral(" (Code ") + QString::number(code) + QStringLiteral(")\n\nMöchten Sie fortsetzen?");
}

}  // namespace tolvane::test
