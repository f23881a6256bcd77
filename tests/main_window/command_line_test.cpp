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
using tolvane::platform::PathString;

// Registers the string vector as a Qt metatype, so that QTest::addColumn and QFETCH can carry
// whole argument and path lists as single data columns.
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

// Decides between POSIX and Windows expectations from the file system library's preferred
// separator rather than from a build flag.
bool posixNames() {
    return Path::preferred_separator == '/';
}

// `text` as this system writes a path: on Windows a leading "/" stands for
// the drive C:, and the names are separated by "\".
PathString native(const std::string& text) {
    // For example, "/work" becomes "C:/work" on Windows and then "C:\work" after make_preferred,
    // but stays "/work" on POSIX; "b.txt" gets no drive on either. The empty check keeps text[0]
    // from being read on an empty argument.
    Path path(!posixNames() && !text.empty() && text[0] == '/' ? "C:" + text : text);
    return path.make_preferred().native();
}

// Converts each text in its given order and keeps duplicates, so expected and parsed lists can be
// compared element by element.
std::vector<PathString> natives(const std::vector<std::string>& texts) {
    std::vector<PathString> out;
    for (const std::string& text : texts)
        out.push_back(native(text));
    return out;
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The action is stored as an int because the column type is int. Every row whose action is not
    // Run expects an empty path list, so parsing must drop the paths it has already read.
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
        // A path before the option still yields Help and no paths: an option anywhere decides the
        // action.
        QTest::newRow("help short") << std::vector<std::string>{"a", "-h"} << int(A::Help)
                                    << std::vector<std::string>{};
        QTest::newRow("help long") << std::vector<std::string>{"--help"} << int(A::Help)
                                   << std::vector<std::string>{};
        QTest::newRow("version") << std::vector<std::string>{"-v"} << int(A::Version)
                                 << std::vector<std::string>{};
        QTest::newRow("unknown option")
            << std::vector<std::string>{"a", "--rekursiv"} << int(A::Error) << std::vector<std::string>{};
        // native("") stays empty, so the parser itself sees an empty name next to a valid one and
        // must still reject the whole line.
        QTest::newRow("empty name") << std::vector<std::string>{"a", ""} << int(A::Error)
                                    << std::vector<std::string>{};
    }

    void arguments() {
        QFETCH(std::vector<std::string>, arguments);
        QFETCH(int, action);
        QFETCH(std::vector<std::string>, paths);
        // The working folder is given in native form, such as "C:\work" on Windows, so each
        // expected "/work/..." path goes through native() as well.
        const CommandLine parsed = parseCommandLine(natives(arguments), native("/work"));
        QCOMPARE(int(parsed.action), action);
        std::vector<PathString> given;
        for (const Path& path : parsed.paths)
            given.push_back(path.native());
        // A comparison of whole vectors, so order and repeated entries both count.
        QVERIFY(given == natives(paths));
        // Help, Version and Error must each carry text to show; the text of a Run is not checked.
        if (parsed.action != CommandLine::Action::Run)
            QVERIFY(!parsed.text.empty());
    }

    void helpAndErrorsAreGerman() {
        const Path root(native("/"));
        // Position 0: the help must begin with the usage line, not merely contain it.
        QVERIFY(parseCommandLine({native("--help")}, root).text.find("Aufruf: tolvane [Optionen] [PFAD …]") ==
                0);
        const std::string error = parseCommandLine({native("-x")}, root).text;
        // The option is named without its dash. QVERIFY2 prints the full error text when the check
        // fails.
        QVERIFY2(error.find("Unbekannte Option: x") != std::string::npos, error.c_str());
        QVERIFY(parseCommandLine({native("--version")}, root).text.find("Tolvane ") == 0);
    }

    void absolutePaths_data() {
        QTest::addColumn<QString>("given");     // relative to the working folder "w"
        QTest::addColumn<QString>("expected");  // relative to the temporary folder
        // Windows takes ".." out of a name's text before any folder is looked
        // at, so there a link plays no part: what it gives instead.
        QTest::addColumn<QString>("textually");
        QTest::newRow("plain") << "a.txt"
                               << "w/a.txt"
                               << "w/a.txt";
        QTest::newRow("dot parts and doubled slashes") << "./sub//./a.txt"
                                                       << "w/sub/a.txt"
                                                       << "w/sub/a.txt";
        QTest::newRow("trailing slash") << "sub/"
                                        << "w/sub"
                                        << "w/sub";
        QTest::newRow("the working folder itself") << "."
                                                   << "w"
                                                   << "w";
        // An empty expectation stands for the temporary folder itself, because ".." from root/w
        // leads there.
        QTest::newRow("parent") << ".."
                                << ""
                                << "";
        QTest::newRow("up and down") << "../w/sub/a.txt"
                                     << "w/sub/a.txt"
                                     << "w/sub/a.txt";
        // "link" leads to elsewhere/inner: its ".." is "elsewhere", not "w".
        QTest::newRow("parent of a linked folder") << "link/../x.txt"
                                                   << "elsewhere/x.txt"
                                                   << "w/x.txt";
        // A link at the end of the path is not followed, so the result names the link and not its
        // target.
        QTest::newRow("a link named last stays the link") << "link"
                                                          << "w/link"
                                                          << "w/link";
        QTest::newRow("missing folders stay as written") << "fehlt/../a"
                                                         << "w/a"
                                                         << "w/a";
    }

    void absolutePaths() {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QFETCH(QString, textually);
        const tolvane::test::TempDir dir;
        dir.makeFile("w/sub/a.txt");
        dir.makeFolder("elsewhere/inner");
        // Only POSIX gets the link from w/link to elsewhere/inner. On Windows no link is made, and
        // the expectation becomes the purely textual one.
        if (posixNames())
            std::filesystem::create_directory_symlink(dir.path() / "elsewhere/inner", dir.path() / "w/link");
        else
            expected = textually;
        // The temporary folder may itself lie behind a link.
        const Path root = std::filesystem::canonical(dir.path());
        const Path result = tolvane::main_window::absolutePath(given.toStdString(), root / "w");
        // An empty expectation gives root as it is, because root / "" would add a trailing
        // separator and the string comparison would fail.
        Path wanted = expected.isEmpty() ? root : root / expected.toStdString();
        // Both sides are compared as strings in preferred form, so the separators match and a
        // failure shows both paths.
        QCOMPARE(QString::fromStdString(result.string()),
                 QString::fromStdString(wanted.make_preferred().string()));
    }

    void namesKeepEveryByte() {
        if (!posixNames())
            QSKIP("Windows names are UTF-16 text, not bytes");
        // The name holds bytes above ASCII and a newline. A POSIX path is a byte string, so the
        // parser must pass these through unchanged.
        const std::string odd = "\xff\xfe name\nmit Zeilenumbruch";
        const CommandLine parsed =
            parseCommandLine({native(odd), native("/abs/" + odd)}, native("/work/\xe4"));
        // Exactly two paths: the newline neither splits a name nor drops it.
        QCOMPARE(parsed.paths.size(), std::size_t{2});
        QCOMPARE(parsed.paths[0].string(), "/work/\xe4/" + odd);
        QCOMPARE(parsed.paths[1].string(), "/abs/" + odd);
    }
};

// Runs under a QCoreApplication with no GUI. The .moc include supplies the Q_OBJECT code for a
// class that is defined in this .cpp file.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
