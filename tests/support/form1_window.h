#pragma once

// Helpers for the tests of the real main window on the offscreen platform.
#include <memory>
#include <string>

#include <QByteArray>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include "main_window/form1.h"
#include "platform/file_system.h"
#include "platform/qt/qt_status_bar.h"
#include "tests/support/fixed_clock.h"

namespace tolvane::test {

// What a real window works with in the tests: the native file system and
// regional text, and a clock fixed at 07.05.2002 14:05:09.
struct WindowServices {
    std::unique_ptr<platform::FileSystem> fs = platform::makeNativeFileSystem();
    std::unique_ptr<platform::RegionalFormat> regional = platform::makeNativeRegionalFormat();
    FixedClock clock{{2002, 5, 7, 14, 5, 9}};

    main_window::Form1::Services services() { return {*fs, clock, *regional}; }
};

// The main window over `services`, shown and exposed.
inline std::unique_ptr<main_window::Form1> showForm1(main_window::Form1::Services services) {
    auto window = std::make_unique<main_window::Form1>(services);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return window;
}

// The bytes a file manager sends for a path: "file://" and the path with "/"
// between its names (and one before a drive letter), every byte outside the
// unreserved set percent-encoded.
inline QByteArray fileUri(const platform::Path& path) {
    const std::u8string text = path.generic_u8string();
    QByteArray bytes(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
    if (!bytes.startsWith('/'))
        bytes.prepend('/');
    return "file://" + bytes.toPercentEncoding("/");
}

// The control named `name`; no test can go on without it.
template <typename T>
T* control(QWidget& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (found == nullptr)
        qFatal("no control named %s", qPrintable(name));
    return found;
}

// What status panel `panel` holds.
inline QString panelText(QWidget& window, platform::StatusBar::Panel panel) {
    return QString::fromStdString(
        control<platform::QtStatusBar>(window, QStringLiteral("Status"))->panelText(panel));
}

// Presses "&Start" as a user does; it must be enabled.
inline void clickStart(QWidget& window) {
    QPushButton* button = control<QPushButton>(window, QStringLiteral("Btn_8"));
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace tolvane::test
