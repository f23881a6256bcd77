#include "platform/qt/process_arguments.h"

#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tolvane::platform {

std::vector<Path::string_type> processArguments(int argc, char** argv) {
    std::vector<Path::string_type> arguments;
#ifdef _WIN32
    // argv is in the ANSI code page there; Qt reads the wide command line.
    (void)argc;
    (void)argv;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.push_back(all[i].toStdWString());
#else
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
#endif
    return arguments;
}

void writeCommandLineText(const std::string& text, bool error) {
#ifdef _WIN32
    // A program without a console says it in a message box, unless its
    // output goes somewhere (a pipe or a file, as with "> datei.txt").
    const HANDLE target = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    const bool redirected =
        target != nullptr && target != INVALID_HANDLE_VALUE && GetFileType(target) != FILE_TYPE_UNKNOWN;
    if (GetConsoleWindow() == nullptr && !redirected) {
        const std::wstring wide =
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdWString();
        MessageBoxW(nullptr, wide.c_str(), L"Tolvane", error ? MB_ICONERROR : MB_ICONINFORMATION);
        return;
    }
#endif
    std::FILE* stream = error ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace tolvane::platform
