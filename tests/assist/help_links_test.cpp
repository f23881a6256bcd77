// The help launcher and the web links against real files in a temporary
// program folder, with the desktop's opener replaced by a recorder.
#include "assist/help_links.h"

#include <memory>
#include <vector>

#include <QDir>
#include <QTest>
#include <QUrl>

#include "platform/attributes.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/path_access.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

using namespace Qt::StringLiterals;
using tolvane::assist::HelpLinks;
using tolvane::platform::UserInterface;
using tolvane::test::FailingFileSystem;
namespace attr = tolvane::platform::attr;

namespace {

// True where paths use '/', which selects the expectations that differ because names there are
// case-sensitive and a leading dot hides them.
bool posixNames() {
    return tolvane::platform::Path::preferred_separator == '/';
}

// The message box text is compared byte for byte, so it must match what HelpLinks shows exactly.
const std::string kHelpMissing = "Die Online-Hilfe konnte leider nicht gefunden werden ...";

QString text(const tolvane::platform::Path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

// Each test builds its own Fixture, so no files, counters or recorded calls carry over from one
// test to the next.
class HelpLinksTest : public QObject {
    Q_OBJECT

private:
    // One program folder with a recording desktop and message box.
    struct Fixture {
        // `dir` is declared first because members are initialised in declaration order and
        // `folder` below reads dir.path(); it is also destroyed last, after everything that refers
        // to it.
        tolvane::test::TempDir dir;
        // It records how often each operation ran on each path and can be told to fail one
        // operation on one path.
        FailingFileSystem fs;
        tolvane::test::RecordingUi ui;
        // Every URL handed to the replacement opener, in the order it was received.
        std::vector<QUrl> opened;
        // The program folder in native separators; tests overwrite it to move the program
        // elsewhere.
        QString folder = QDir::toNativeSeparators(text(dir.path()));

        // The opener captures `this`, so the returned HelpLinks must not outlive the Fixture. The
        // folder lambda reads `folder` at each call, so a later change to it is seen by links
        // already built.
        HelpLinks links() {
            return HelpLinks(
                fs, ui,
                [this](const QUrl& url) {
                    opened.push_back(url);
                    return true;
                },
                [this] { return folder; });
        }
        tolvane::platform::Path page(const char* name) const { return dir.path() / name; }
    };

    // Gives `path` the attribute word `word`; false when the file system here cannot hold it.
    static bool setAttributes(FailingFileSystem& fs, const tolvane::platform::Path& path,
                              tolvane::platform::AttributeWord word) {
        // False when the attribute could not be written, which the caller treats as a reason to
        // skip the test.
        return tolvane::test::writeAttributes(fs, path, word).ok();
    }

private Q_SLOTS:
    // A row lists what exists in the program folder, an attribute for hilfe.htm, and the page
    // expected to open.
    void searchOrder_data() {
        QTest::addColumn<QStringList>("files");   // "name" a file, "name/" a folder
        QTest::addColumn<QString>("attributes");  // attributes of hilfe.htm: "", "R", "H" or "S"
        QTest::addColumn<QString>("expected");    // the page opened, empty: the message

        // hilfe.htm is tried before index.htm, and a name like hilfe.html or readme.htm never
        // matches.
        QTest::newRow("both: hilfe.htm")
            << QStringList{u"hilfe.htm"_s, u"index.htm"_s} << u""_s << u"hilfe.htm"_s;
        QTest::newRow("only index.htm") << QStringList{u"index.htm"_s} << u""_s << u"index.htm"_s;
        QTest::newRow("neither") << QStringList{u"hilfe.html"_s, u"readme.htm"_s} << u""_s << u""_s;
        // Windows names are the same in any case; POSIX names are not.
        QTest::newRow("Hilfe.htm") << QStringList{u"Hilfe.htm"_s} << u""_s
                                   << (posixNames() ? u""_s : u"hilfe.htm"_s);
        // A folder with the page's name does not count as the page; the search goes on to
        // index.htm, and if that is a folder too, the message appears.
        QTest::newRow("hilfe.htm a folder")
            << QStringList{u"hilfe.htm/"_s, u"index.htm"_s} << u""_s << u"index.htm"_s;
        QTest::newRow("index.htm a folder, no hilfe.htm") << QStringList{u"index.htm/"_s} << u""_s << u""_s;
        // Read-only does not stop a page from opening; a hidden hilfe.htm is passed over for
        // index.htm, and a system-marked one counts as missing.
        QTest::newRow("read-only hilfe.htm") << QStringList{u"hilfe.htm"_s} << u"R"_s << u"hilfe.htm"_s;
        QTest::newRow("hidden hilfe.htm")
            << QStringList{u"hilfe.htm"_s, u"index.htm"_s} << u"H"_s << u"index.htm"_s;
        QTest::newRow("system hilfe.htm") << QStringList{u"hilfe.htm"_s} << u"S"_s << u""_s;
    }

    // Exactly one outcome is expected: either one URL opened and no message, or one message and no
    // URL.
    void searchOrder() {
        QFETCH(QStringList, files);
        QFETCH(QString, attributes);
        QFETCH(QString, expected);
        Fixture f;
        for (const QString& name : files) {
            if (name.endsWith(QLatin1Char('/')))
                f.dir.makeFolder(name.chopped(1).toStdString());
            else
                f.dir.makeFile(name.toStdString(), "<html></html>");
        }
        const std::map<QString, tolvane::platform::AttributeWord> words = {
            {QStringLiteral("R"), attr::kReadOnly},
            {QStringLiteral("H"), attr::kHidden},
            {QStringLiteral("S"), attr::kSystem}};
        // words.at would throw for an unknown letter, but the table only uses R, H and S. The test
        // is skipped, not failed, where the temporary folder cannot store the attribute.
        if (!attributes.isEmpty() && !setAttributes(f.fs, f.page("hilfe.htm"), words.at(attributes)))
            QSKIP("the temporary folder's file system cannot hold DOS attributes");

        f.links().ShowOnlineHelp();

        if (expected.isEmpty()) {
            // The missing-page message is information only: it carries no question and nothing is
            // opened.
            QVERIFY(f.opened.empty());
            QCOMPARE(f.ui.messages.size(), std::size_t{1});
            QCOMPARE(f.ui.messages[0].text, kHelpMissing);
            QCOMPARE(f.ui.messages[0].icon, UserInterface::Icon::Information);
            QVERIFY(!f.ui.messages[0].question);
        } else {
            QVERIFY(f.ui.messages.empty());
            QCOMPARE(f.opened.size(), std::size_t{1});
            QVERIFY(f.opened[0].isLocalFile());
            // QUrl::toLocalFile gives '/' separators, so the expected path is built with '/' as
            // well.
            QCOMPARE(f.opened[0].toLocalFile(),
                     QDir::fromNativeSeparators(f.folder) + QLatin1Char('/') + expected);
        }
    }

    // Once hilfe.htm is found, index.htm is never even examined; the zero count of kind lookups on
    // it shows the search stops early.
    void indexPageIsNotLookedAtWhenHilfeIsThere() {
        Fixture f;
        f.dir.makeFile("hilfe.htm");
        f.dir.makeFile("index.htm");
        f.links().ShowOnlineHelp();
        QCOMPARE(f.fs.callCount(FailingFileSystem::Operation::kKindOf, f.page("index.htm")), 0);
    }

    void failedLookupCountsAsMissing() {
        Fixture f;
        f.dir.makeFile("hilfe.htm");
        f.dir.makeFile("index.htm");
        // A read failure with code 5 on hilfe.htm must be treated as "not there": the search falls
        // through to index.htm and no error is shown.
        f.fs.failOn(FailingFileSystem::Operation::kReadEntry, f.page("hilfe.htm"), {5, "E/A-Fehler"});
        f.links().ShowOnlineHelp();
        QCOMPARE(f.opened.size(), std::size_t{1});
        QCOMPARE(f.opened[0].fileName(), QStringLiteral("index.htm"));
        QVERIFY(f.ui.messages.empty());
    }

    // Nothing is cached between clicks. Two clicks with no page give two messages; a later
    // index.htm is opened, and once hilfe.htm appears it takes precedence on the next click.
    void pageCopiedInWhileRunningIsFoundOnTheNextClick() {
        Fixture f;
        const HelpLinks links = f.links();
        links.ShowOnlineHelp();
        links.ShowOnlineHelp();
        QCOMPARE(f.ui.messages.size(), std::size_t{2});  // once per click
        QVERIFY(f.opened.empty());

        f.dir.makeFile("index.htm");
        links.ShowOnlineHelp();
        f.dir.makeFile("hilfe.htm");
        links.ShowOnlineHelp();
        QCOMPARE(f.ui.messages.size(), std::size_t{2});
        QCOMPARE(f.opened.size(), std::size_t{2});
        QCOMPARE(f.opened[0].fileName(), QStringLiteral("index.htm"));
        QCOMPARE(f.opened[1].fileName(), QStringLiteral("hilfe.htm"));
    }

    void folderNamesThatLookLikeUrlPartsOpenTheRightFile() {
        // Characters with a meaning in URLs or on a command line must stay part of the path.
        Fixture f;
        // The folder name holds '#', '%20', '&', ';', '$(x)' and a non-ASCII letter. The URL must
        // keep all of them in the path, with no query or fragment split off.
        const auto folder = f.dir.makeFolder("Pro#gramm %20 &b=1 ; $(x) ü");
        f.folder = QDir::toNativeSeparators(text(folder));
        // makeFile takes a path relative to the temporary folder, hence the lexically_relative.
        f.dir.makeFile(folder.lexically_relative(f.dir.path()) / "hilfe.htm");
        f.links().ShowOnlineHelp();
        QCOMPARE(f.opened.size(), std::size_t{1});
        QCOMPARE(f.opened[0].scheme(), QStringLiteral("file"));
        QVERIFY(!f.opened[0].hasQuery());
        QVERIFY(!f.opened[0].hasFragment());
        QCOMPARE(QDir::toNativeSeparators(f.opened[0].toLocalFile()),
                 f.folder + QDir::separator() + u"hilfe.htm"_s);
    }

    // An installed program finds the page in <prefix>/share/tolvane, after its own folder.
    void installedHelpFolder_data() {
        // Paths are relative to the temporary folder, which plays the install prefix; the program
        // folder is prefix/bin.
        QTest::addColumn<QStringList>("files");  // below the prefix; "name/" makes a folder
        QTest::addColumn<QString>("expected");   // the page opened, empty: the message

        QTest::newRow("installed page")
            << QStringList{u"share/tolvane/hilfe.htm"_s} << u"share/tolvane/hilfe.htm"_s;
        QTest::newRow("installed index page")
            << QStringList{u"share/tolvane/index.htm"_s} << u"share/tolvane/index.htm"_s;
        // The program's own folder is searched before the shared one, even when the shared folder
        // holds hilfe.htm and bin only holds index.htm.
        QTest::newRow("program folder first")
            << QStringList{u"bin/index.htm"_s, u"share/tolvane/hilfe.htm"_s} << u"bin/index.htm"_s;
        QTest::newRow("installed page a folder") << QStringList{u"share/tolvane/hilfe.htm/"_s} << u""_s;
        // A leading-dot name is a different name, so only index.htm matches here.
        QTest::newRow("hidden installed page")
            << QStringList{u"share/tolvane/.hilfe.htm"_s, u"share/tolvane/index.htm"_s}
            << u"share/tolvane/index.htm"_s;
        // Only bin and share/tolvane are searched; the prefix itself, share and share/doc/tolvane
        // are not.
        QTest::newRow("other shared folders are not searched")
            << QStringList{u"share/hilfe.htm"_s, u"share/doc/tolvane/hilfe.htm"_s, u"hilfe.htm"_s} << u""_s;
    }

    void installedHelpFolder() {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        Fixture f;
        f.folder = QDir::toNativeSeparators(text(f.dir.makeFolder("bin")));
        for (const QString& name : files) {
            if (name.endsWith(QLatin1Char('/')))
                f.dir.makeFolder(name.chopped(1).toStdString());
            else
                f.dir.makeFile(name.toStdString(), "<html></html>");
        }

        f.links().ShowOnlineHelp();

        if (expected.isEmpty()) {
            QVERIFY(f.opened.empty());
            QCOMPARE(f.ui.messages.size(), std::size_t{1});
            QCOMPARE(f.ui.messages[0].text, kHelpMissing);
        } else {
            QVERIFY(f.ui.messages.empty());
            QCOMPARE(f.opened.size(), std::size_t{1});
            QCOMPARE(f.opened[0].toLocalFile(),
                     QDir::fromNativeSeparators(text(f.dir.path())) + QLatin1Char('/') + expected);
        }
    }

    void installedHelpFolderIsFoundFromTheProgramFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        // The installed folder is the program folder's parent plus share/tolvane, ending in a
        // separator. A trailing separator on the input does not change it: /usr/local/bin/ still
        // gives /usr/local/share/tolvane/.
        QTest::newRow("/usr/bin") << u"/usr/bin"_s << u"/usr/share/tolvane/"_s;
        QTest::newRow("/usr/local/bin/") << u"/usr/local/bin/"_s << u"/usr/local/share/tolvane/"_s;
    }

    void installedHelpFolderIsFoundFromTheProgramFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        Fixture f;
        f.folder = QDir::toNativeSeparators(folder);
        QCOMPARE(f.links().InstalledHelpFolder(), QDir::toNativeSeparators(expected));
    }

    // FileExists is true only for an existing entry that is not a folder; a dot-name counts as
    // absent on POSIX, and so does a path continuing below a file, or an empty path.
    void fileExists_data() {
        QTest::addColumn<QString>("name");  // relative to the folder; "name/" makes a folder
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("expected");
        QTest::newRow("ordinary file") << u"a.htm"_s << u"a.htm"_s << true;
        QTest::newRow("missing") << u"a.htm"_s << u"b.htm"_s << false;
        QTest::newRow("folder") << u"d.htm/"_s << u"d.htm"_s << false;
        // A leading dot hides a name on POSIX only.
        QTest::newRow("dot-name is hidden on POSIX") << u".a.htm"_s << u".a.htm"_s << !posixNames();
        QTest::newRow("below a file") << u"a.htm"_s << u"a.htm/x"_s << false;
        QTest::newRow("empty path") << u"a.htm"_s << u""_s << false;
    }

    void fileExists() {
        QFETCH(QString, name);
        QFETCH(QString, asked);
        QFETCH(bool, expected);
        Fixture f;
        if (name.endsWith(QLatin1Char('/')))
            f.dir.makeFolder(name.chopped(1).toStdString());
        else
            f.dir.makeFile(name.toStdString());
        // An empty `asked` stays empty instead of becoming the folder plus a separator.
        const QString path = asked.isEmpty() ? QString() : f.folder + QDir::separator() + asked;
        QCOMPARE(f.links().FileExists(path), expected);
    }

    // A separator is added only when the folder does not already end in one; an empty folder
    // becomes a lone separator, the same as the root.
    void programFolderEndsInOneSeparator_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        const QString sep = QDir::separator();
        QTest::newRow("plain") << u"opt"_s + sep + u"tolvane"_s << u"opt"_s + sep + u"tolvane"_s + sep;
        QTest::newRow("already ends in one") << u"opt"_s + sep << u"opt"_s + sep;
        QTest::newRow("root") << sep << sep;
        QTest::newRow("empty") << u""_s << sep;
    }

    void programFolderEndsInOneSeparator() {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        // The free function and HelpLinks::ProgramFolder must agree on every row.
        QCOMPARE(tolvane::assist::AddTrailingBackslash(folder), expected);
        Fixture f;
        f.folder = folder;
        QCOMPARE(f.links().ProgramFolder(), expected);
    }

    // With the program at the root, exactly one kind lookup happens on the root's hilfe.htm, so
    // the root's separator is not doubled in the path that gets looked up.
    void programAtTheRootLooksForThePageInTheRoot() {
        Fixture f;
        f.folder = QDir::separator();
        f.links().ShowOnlineHelp();
        QCOMPARE(f.fs.callCount(FailingFileSystem::Operation::kKindOf,
                                tolvane::platform::Path(f.folder.toStdU16String()) / "hilfe.htm"),
                 1);
    }

    // Every click hands the opener a fresh web address, and no message is shown.
    void makerSiteIsAWebAddressBuiltFromParts() {
        Fixture f;
        const HelpLinks links = f.links();
        links.VisitMakerSite();
        links.VisitMakerSite();
        QCOMPARE(f.opened.size(), std::size_t{2});  // each click opens it again
        const QUrl& url = f.opened[0];
        QCOMPARE(url.toString(), QStringLiteral("https://www.orbisto.example"));
        QCOMPARE(url.host(), QStringLiteral("www.orbisto.example"));
        QVERIFY(url.host().endsWith(QStringLiteral(".example")));
        QVERIFY(f.ui.messages.empty());
    }

    // An opener that returns false still gets one call per click, and the failure produces no
    // message.
    void aDesktopThatCannotOpenIsNotReported() {
        Fixture f;
        f.dir.makeFile("hilfe.htm");
        int calls = 0;
        const HelpLinks links(
            f.fs, f.ui,
            [&calls](const QUrl&) {
                ++calls;
                return false;
            },
            [&f] { return f.folder; });
        links.ShowOnlineHelp();
        links.VisitMakerSite();
        QCOMPARE(calls, 2);
        QVERIFY(f.ui.messages.empty());
    }
};

// No widgets are built here, so a core application is enough.
QTEST_GUILESS_MAIN(HelpLinksTest)
#include "help_links_test.moc"
