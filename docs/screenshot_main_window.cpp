// Draws docs/main-window.png: the real main window with a few entries of a
// small sample tree, as it looks after a drop. Built with -DTOLVANE_BUILD_DOCS=ON;
// run on the offscreen platform:  screenshot_main_window OUTPUT.png
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QThread>
#include <QTreeView>

#include "main_window/application.h"
#include "main_window/form1.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    tolvane::main_window::installGermanTranslation(app);

    namespace fs = std::filesystem;
    namespace attr = tolvane::platform::attr;
    const fs::path root = fs::temp_directory_path() / "Projekte";
    fs::remove_all(root);
    fs::create_directories(root / "Angebote");
    const auto fileSystem = tolvane::platform::makeNativeFileSystem();
    const auto clock = tolvane::platform::makeNativeClock();
    const auto regional = tolvane::platform::makeNativeRegionalFormat();

    struct Sample {
        const char* name;
        tolvane::platform::AttributeWord flags;
        int day;
    };
    const Sample samples[] = {{"Angebote", 0, 3},
                              {"Angebote/Angebot Müller.odt", attr::kArchive, 4},
                              {"Angebote/Angebot Schmidt.odt", attr::kArchive | attr::kReadOnly, 5},
                              {"Preisliste 2026.ods", attr::kArchive, 7},
                              {"Vertrag.pdf", attr::kReadOnly | attr::kArchive, 9},
                              {"Notizen.txt", attr::kHidden, 11}};
    tolvane::main_window::Form1 window({*fileSystem, *clock, *regional});
    for (const Sample& sample : samples) {
        const fs::path path = root / sample.name;
        if (!fs::exists(path))
            std::ofstream(path) << "Tolvane";
    }
    // Times last: creating the files would move their folder's time.
    for (const Sample& sample : samples) {
        const fs::path path = root / sample.name;
        auto& rows = window.rows();
        rows.addPath(path, fs::is_directory(path));
        const auto pass = fileSystem->beginPass(rows.folders());
        if (auto entry = pass->open(rows.folder(0), rows.name(0), rows.kind(0))) {
            entry.value()->writeLastWriteTime({2026, 11, sample.day, 9 + sample.day, 30, 0});
            entry.value()->writeAttributes(sample.flags);
        }
    }
    window.rows().setSelected(0, false);
    window.show();
    window.ChkSituation();
    // The status bar shows a new text within a few hundredths of a second.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    const bool saved = window.grab().save(QString::fromLocal8Bit(argv[1]));
    fs::remove_all(root);
    return saved ? 0 : 1;
}
