/*
 * Starts the program: the arguments are parsed once before the display exists, so help and version
 * are printed without one, and again once QApplication has removed its own options. A run with
 * paths first offers them to another instance through the session window; if that ends the
 * program, its exit code is returned. Otherwise the native services are built and the main window
 * opens, taking the paths as one drop.
 */
#include <filesystem>
#include <system_error>

#include <QApplication>

#include "main_window/application.h"
#include "main_window/command_line.h"
#include "main_window/form1.h"
#include "main_window/session_window.h"
#include "platform/qt/instance_channel.h"
#include "platform/qt/process_arguments.h"
#include "platform/state_files.h"
#include "tolvane/version.h"

using tolvane::main_window::CommandLine;

namespace {

// Shows the command line's help, version or error; its exit code.
int answer(const CommandLine& commandLine) {
    const bool error = commandLine.action == CommandLine::Action::Error;
    tolvane::platform::writeCommandLineText(commandLine.text, error);
    // Exit code 2 for an error, 0 for help or version.
    return error ? 2 : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    namespace tv = tolvane;
    // The error code keeps an unreadable working folder from throwing; it only matters later, when
    // paths were given.
    std::error_code error;
    const tv::platform::Path workingDirectory = std::filesystem::current_path(error);

    // Help and version need no display. Errors wait for QApplication, which
    // takes its own options (-platform, -style, …) out of argv.
    std::vector<tv::platform::Path::string_type> raw;
    for (int i = 1; i < argc; ++i)
        raw.push_back(tv::platform::Path(argv[i]).native());
    // Errors from this first parse are ignored, since Qt's own options still count as unknown
    // here.
    if (const CommandLine early = tv::main_window::parseCommandLine(raw, workingDirectory);
        early.action == CommandLine::Action::Help || early.action == CommandLine::Action::Version)
        return answer(early);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(tv::version::kProductName));
    QApplication::setApplicationVersion(QString::fromLatin1(tv::version::kText));
    QGuiApplication::setDesktopFileName(QStringLiteral(TOLVANE_APP_ID));
    tv::main_window::installGermanTranslation(app);

    const CommandLine commandLine =
        tv::main_window::parseCommandLine(tv::platform::processArguments(argc, argv), workingDirectory);
    // Help, version or an error from the cleaned arguments ends the program here.
    if (commandLine.action != CommandLine::Action::Run)
        return answer(commandLine);
    // Without paths the working folder is never used, so only a line with paths fails on it.
    if (error && !commandLine.paths.empty())
        return answer({CommandLine::Action::Error,
                       {},
                       std::string(tv::main_window::texts::kProgramPrefix) +
                           tv::main_window::texts::kUnreadableWorkingFolder + "\n"});

    std::string reason;
    auto address = tv::platform::instanceAddress(reason);
    // Without an address the program still runs with a window of its own, after saying why.
    if (!address)
        tv::platform::writeCommandLineText(
            tv::main_window::texts::kProgramPrefix + reason + tv::main_window::texts::kOwnWindow + "\n",
            true);
    tv::main_window::SessionWindow session(std::move(address));
    // A value means the session has dealt with the paths, so the program ends with that exit code.
    if (const auto done = session.handOver(commandLine.paths))
        return *done;

    const auto fileSystem = tv::platform::makeNativeFileSystem();
    const auto clock = tv::platform::makeNativeClock();
    const auto regionalFormat = tv::platform::makeNativeRegionalFormat();
    const auto journals = tv::platform::makeNativeStateFiles();

    // The services are locals declared before the window, so they are destroyed only after it.
    tv::main_window::Form1 window({*fileSystem, *clock, *regionalFormat, journals.get()});
    session.serve(window);
    window.show();
    if (!commandLine.paths.empty())
        window.takePaths(commandLine.paths);
    return QApplication::exec();
}
