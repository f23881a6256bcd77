#include <QApplication>

#include "main_window/application.h"
#include "main_window/form1.h"
#include "tolvane/version.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(tolvane::version::kProductName));
    QApplication::setApplicationVersion(QString::fromLatin1(tolvane::version::kText));
    tolvane::main_window::installGermanTranslation(app);

    const auto fileSystem = tolvane::platform::makeNativeFileSystem();
    const auto clock = tolvane::platform::makeNativeClock();
    const auto regionalFormat = tolvane::platform::makeNativeRegionalFormat();

    tolvane::main_window::Form1 window({*fileSystem, *clock, *regionalFormat});
    window.show();
    return QApplication::exec();
}
