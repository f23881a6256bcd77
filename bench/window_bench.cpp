// The real main window taking in a dropped tree, as a person meets it, on the
// platform QT_QPA_PLATFORM names: xcb under Xvfb (with or without the
// accessibility bridge) or offscreen. From the drop until the list shows
// every row with its attributes and the statistics are written, it measures
// the time, the longest time the window answered nothing (a zero timer ticks
// on every turn of the event loop) and the peak resident memory; then the
// same for each command a person gives a long list: a click in the list, a
// column sort, the selection commands, removing the selection, clearing.
//   window_bench ROOT
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "bench/peak_rss.h"
#include "main_window/form1.h"
#include "platform/qt/qt_status_bar.h"
#include "platform/state_files.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ROOT\n", argv[0]);
        return 2;
    }
    const auto fileSystem = tolvane::platform::makeNativeFileSystem();
    const auto clock = tolvane::platform::makeNativeClock();
    const auto regional = tolvane::platform::makeNativeRegionalFormat();
    // Runs keep their undo journal, as in the program, in a folder of their own.
    QTemporaryDir journalFolder;
    const auto journals = tolvane::platform::makeStateFilesIn(journalFolder.path().toStdString());
    tolvane::main_window::Form1 window({*fileSystem, *clock, *regional, journals.get()});
    window.show();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    const long rssBefore = tolvane::bench::peakRssMb();

    auto* status = window.findChild<tolvane::platform::QtStatusBar*>(QStringLiteral("Status"));
    auto* list = window.findChild<QTreeView*>(QStringLiteral("Liste"));

    // The drop as the list receives it from the desktop's drag and drop.
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"),
                 QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])).toEncoded());
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);

    double longest = 0;
    auto last = Clock::now();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, seconds(now - last));
        last = now;
    });
    const auto start = Clock::now();
    last = start;
    ticker.start(0);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    // Done when the intake has closed with its hint: its refresh runs in the same step.
    while (status->panelText(tolvane::platform::StatusBar::kHints) != "Eintragung beendet")
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const double took = seconds(Clock::now() - start);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    ticker.stop();
    longest = std::max(longest, seconds(Clock::now() - last));

    std::printf("platform: %s, accessibility bridge %s\n", qPrintable(QGuiApplication::platformName()),
                QAccessible::isActive() ? "on" : "off");
    std::printf("rows: %zu  (%s)\n", window.rows().count(),
                status->panelText(tolvane::platform::StatusBar::kStatistics).c_str());
    std::printf("drop to statistics           %8.3f s\n", took);
    std::printf("longest unanswered stretch   %8.3f s\n", longest);
    std::printf("peak RSS                     %8ld MB  (%ld MB before the drop)\n",
                tolvane::bench::peakRssMb(), rssBefore);

    // Each command as a person gives it, with the longest stretch it kept the window from answering.
    const auto step = [&](const char* what, const std::function<void()>& act) {
        longest = 0;
        const auto begin = Clock::now();
        last = begin;
        ticker.start(0);
        act();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        ticker.stop();
        longest = std::max(longest, seconds(Clock::now() - last));
        std::printf("%-28s %8.3f s, longest unanswered stretch %6.3f s\n", what,
                    seconds(Clock::now() - begin), longest);
    };
    const auto button = [&](int index) {
        return [&window, index] {
            window.findChild<QPushButton*>(QStringLiteral("Btn_%1").arg(index))->click();
        };
    };
    const auto header = list->header();
    step("click in the list",
         [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 5)); });
    step("sort by Name", [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    });
    step("Alle auswählen", button(1));
    step("Ausw. umkehren", button(3));
    step("Alle auswählen again", button(1));
    // Grey boxes, no new time: the run opens and checks every entry and changes none.
    step("&Start (nothing to change)", button(8));
    step("Datum und Zeit ändern", [&] { window.findChild<QCheckBox*>(QStringLiteral("TouchChk"))->click(); });
    step("click on the top row", [&] {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(0, 1)).center());
    });
    step("Ausgew. löschen (one row)", button(4));
    step("Liste löschen", button(0));
    std::printf("rows left: %zu\n", window.rows().count());
    return 0;
}
