// The command line: which arguments are options and which are paths, and how
// a path given relative to the working folder becomes the full path a drop
// would carry, byte for byte.
#include "main_window/command_line.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QTest>

#include "tests/support/temp_dir.h"

using tolvane::main_window::CommandLine;
using tolvane::main_window::parseCommandLine;
using tolvane::platform::Path;

Q_DECLARE_METATYPE(std::vector<std::string>)

class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void arguments_data() {
        QTest::addColumn<std::vector<std::string>>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<std::vector<std::string>>("paths");  // below /work, in order
        using A = CommandLine::Action;
        QTest::newRow("nothing") << std::vector<std::string>{} << int(A::Run) << std::vector<std::string>{};
        QTest::newRow("relative and absolute, in order")
            << std::vector<std::string>{"b.txt", "/etc/a", "c"} << int(A::Run)
            << std::vector<std::string>{"/work/b.txt", "/etc/a", "/work/c"};
        QTest::newRow("the same path twice stays twice, as in a drop")
            << std::vector<std::string>{"a", "a"} << int(A::Run)
            << std::vector<std::string>{"/work/a", "/work/a"};
        QTest::newRow("after -- everything is a path")
            << std::vector<std::string>{"--", "-h", "--version"} << int(A::Run)
            << std::vector<std::string>{"/work/-h", "/work/--version"};
        QTest::newRow("a lone dash is a name")
            << std::vector<std::string>{"-"} << int(A::Run) << std::vector<std::string>{"/work/-"};
        QTest::newRow("help short") << std::vector<std::string>{"a", "-h"} << int(A::Help)
                                    << std::vector<std::string>{};
        QTest::newRow("help long") << std::vector<std::string>{"--help"} << int(A::Help)
                                   << std::vector<std::string>{};
        QTest::newRow("version") << std::vector<std::string>{"-v"} << int(A::Version)
                                 << std::vector<std::string>{};
        QTest::newRow("unknown option")
            << std::vector<std::string>{"a", "--rekursiv"} << int(A::Error) << std::vector<std::string>{};
        QTest::newRow("empty name") << std::vector<std::string>{"a", ""} << int(A::Error)
                                    << std::vector<std::string>{};
    }

    void arguments() {
        QFETCH(std::vector<std::string>, arguments);
        QFETCH(int, action);
        QFETCH(std::vector<std::string>, paths);
        const CommandLine parsed = parseCommandLine(arguments, "/work");
        QCOMPARE(int(parsed.action), action);
        std::vector<std::string> natives;
        for (const Path& path : parsed.paths)
            natives.push_back(path.native());
        QCOMPARE(natives, paths);
        if (parsed.action != CommandLine::Action::Run)
            QVERIFY(!parsed.text.empty());
    }

    void helpAndErrorsAreGerman() {
        QVERIFY(parseCommandLine({"--help"}, "/").text.find("Aufruf: tolvane [Optionen] [PFAD …]") == 0);
        const std::string error = parseCommandLine({"-x"}, "/").text;
        QVERIFY2(error.find("Unbekannte Option: x") != std::string::npos, error.c_str());
        QVERIFY(parseCommandLine({"--version"}, "/").text.find("Tolvane ") == 0);
    }

    void absolutePaths_data() {
        QTest::addColumn<QString>("given");     // relative to the working folder "w"
        QTest::addColumn<QString>("expected");  // relative to the temporary folder
        QTest::newRow("plain") << "a.txt"
                               << "w/a.txt";
        QTest::newRow("dot parts and doubled slashes") << "./sub//./a.txt"
                                                       << "w/sub/a.txt";
        QTest::newRow("trailing slash") << "sub/"
                                        << "w/sub";
        QTest::newRow("the working folder itself") << "."
                                                   << "w";
        QTest::newRow("parent") << ".."
                                << "";
        QTest::newRow("up and down") << "../w/sub/a.txt"
                                     << "w/sub/a.txt";
        // "link" leads to elsewhere/inner: its ".." is "elsewhere", not "w".
        QTest::newRow("parent of a linked folder") << "link/../x.txt"
                                                   << "elsewhere/x.txt";
        QTest::newRow("a link named last stays the link") << "link"
                                                          << "w/link";
        QTest::newRow("missing folders stay as written") << "fehlt/../a"
                                                         << "w/a";
    }

    void absolutePaths() {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        const tolvane::test::TempDir dir;
        dir.makeFile("w/sub/a.txt");
        dir.makeFolder("elsewhere/inner");
        std::filesystem::create_directory_symlink(dir.path() / "elsewhere/inner", dir.path() / "w/link");
        // The temporary folder may itself lie behind a link.
        const Path root = std::filesystem::canonical(dir.path());
        const Path result = tolvane::main_window::absolutePath(given.toStdString(), root / "w");
        const Path wanted = expected.isEmpty() ? root : root / expected.toStdString();
        QCOMPARE(QString::fromStdString(result.native()), QString::fromStdString(wanted.native()));
    }

    void namesKeepEveryByte() {
        const std::string odd = "\xff\xfe name\nmit Zeilenumbruch";
        const CommandLine parsed = parseCommandLine({odd, "/abs/" + odd}, "/work/\xe4");
        QCOMPARE(parsed.paths.size(), std::size_t{2});
        QCOMPARE(parsed.paths[0].native(), "/work/\xe4/" + odd);
        QCOMPARE(parsed.paths[1].native(), "/abs/" + odd);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
