/*
 * Tests WorkListModel, the Qt model of the work list, with QAbstractItemModelTester checking every
 * signal it sends. addPath puts each new row on top and only stores it. The stored rows are
 * announced to views together at the next event-loop turn, or at once before any other change. Row
 * numbers given to setFacts, setSelected, isSelected and path count all rows, including
 * unannounced ones, while rowCount and data follow what has been announced. Facts and failures are
 * gathered into one dataChanged. Sorting is stable, keeps selection flags and moves persistent
 * indexes with their rows.
 */
#include "platform/qt/work_list_model.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "platform/file_system.h"
#include "platform/qt/qt_text.h"

using tolvane::platform::AttributeWord;
using tolvane::platform::Column;
using tolvane::platform::Failure;
using tolvane::platform::FileTime;
using tolvane::platform::ListRows;
using tolvane::platform::Path;
using tolvane::platform::WorkListModel;
namespace attr = tolvane::platform::attr;
using namespace std::chrono_literals;

namespace {

// A column's number in the Qt model.
constexpr int col(Column column) {
    // Column's enumerators are the model's column numbers, so a cast is all that is needed.
    return static_cast<int>(column);
}

QIcon solidIcon(Qt::GlobalColor colour) {
    // Solid 16×16 pixmaps of different colours give the folder and file icons different cache
    // keys, so a test can tell which one a row shows.
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

FileTime utc(int y, int m, int d, std::chrono::seconds timeOfDay = 0s) {
    using namespace std::chrono;
    return FileTime{sys_days{year{y} / m / d}} + timeOfDay;
}

// A model with the tester watching every signal it sends.
struct Fixture {
    // Members are built in declaration order: the regional format and both icons exist before the
    // model that takes them, and the tester is attached last, to a finished model.
    std::unique_ptr<tolvane::platform::RegionalFormat> regional =
        tolvane::platform::makeNativeRegionalFormat();
    QIcon folderIcon = solidIcon(Qt::yellow);
    QIcon fileIcon = solidIcon(Qt::white);
    WorkListModel model{folderIcon, fileIcon, *regional};
    // Fatal mode stops the run at the first inconsistent signal.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    // Adds rows so that they stand top to bottom as named, and lets the view learn of them.
    void add(const QStringList& names, bool folders = false) {
        // addPath puts each row on top, so adding from the last name to the first leaves names[0]
        // at row 0. `i-- > 0` tests before it decrements: for three names, i takes 2, 1, 0.
        for (qsizetype i = names.size(); i-- > 0;) {
            model.addPath(tolvane::platform::toUtf8(names[i]), folders);
        }
        // Lets the model announce the stored rows, so rowCount and data see them.
        QCoreApplication::processEvents();
    }

    // With "/" between the names: Windows shows a name after its folder with "\\".
    QString text(int row, int column) const {
        return QDir::fromNativeSeparators(model.index(row, column).data().toString());
    }

    QStringList names() const {
        QStringList out;
        // names() walks the announced rows only, while flags() below walks count(), which includes
        // rows not yet announced.
        for (int row = 0; row < model.rowCount(); ++row) {
            out.append(text(row, col(Column::Name)));
        }
        return out;
    }

    QList<bool> flags() const {
        QList<bool> out;
        for (std::size_t row = 0; row < model.count(); ++row) {
            out.append(model.isSelected(row));
        }
        return out;
    }
};

// Top to bottom; the dates straddle a year boundary, where the order of the
// texts "TT.MM.JJJJ" and the order in time disagree.
void fillSortFixture(Fixture& f) {
    // Each addPath lands on top, so the rows end as Beta.txt, alpha, Gamma.txt, delta.txt,
    // Epsilon; the row numbers below refer to that order.
    f.model.addPath("/d/Epsilon", true);
    f.model.addPath("/d/delta.txt", false);
    f.model.addPath("/d/Gamma.txt", false);
    f.model.addPath("/d/alpha", true);
    f.model.addPath("/d/Beta.txt", false);
    // Beta.txt gets R and A with 31.01.2019, alpha gets H with 01.02.2020, Gamma.txt gets a
    // failure, Epsilon gets S and A with 31.12.2019, and delta.txt gets no facts.
    f.model.setFacts(0, attr::kReadOnly | attr::kArchive, utc(2019, 1, 31, 12h));
    f.model.setFacts(1, attr::kHidden | attr::kDirectory, utc(2020, 2, 1, 12h));
    f.model.setFailure(2, Failure{2, "Datei nicht gefunden"});
    // As text, 01.02.2020 sorts before 31.01.2019; in time it comes last.
    f.model.setFacts(4, attr::kSystem | attr::kArchive, utc(2019, 12, 31, 12h));
    QCoreApplication::processEvents();
}

}  // namespace

class WorkListModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void headersAlignmentAndIcons() {
        Fixture f;
        QCOMPARE(f.model.columnCount(), 7);
        const QStringList headers = {QStringLiteral("Typ"),       QStringLiteral("Name"), QStringLiteral("R"),
                                     QStringLiteral("A"),         QStringLiteral("S"),    QStringLiteral("H"),
                                     QStringLiteral("Datum/Zeit")};
        for (int column = 0; column < 7; ++column) {
            QCOMPARE(f.model.headerData(column, Qt::Horizontal).toString(), headers[column]);
        }

        f.model.addPath("/d/file.txt", false);
        f.model.addPath("/d/folder", true);
        QCoreApplication::processEvents();
        // The folder was added last and so stands at row 0.
        QCOMPARE(f.text(0, col(Column::Type)), QStringLiteral("Ordner"));
        QCOMPARE(f.text(1, col(Column::Type)), QStringLiteral("Datei"));
        QCOMPARE(f.text(0, col(Column::Name)), QStringLiteral("/d/folder"));
        const auto icon = [&](int row, int column) {
            return f.model.index(row, column).data(Qt::DecorationRole).value<QIcon>().cacheKey();
        };
        // Icons are compared by cache key; a copy of a QIcon keeps the key of the icon handed to
        // the model.
        QCOMPARE(icon(0, col(Column::Type)), f.folderIcon.cacheKey());
        QCOMPARE(icon(1, col(Column::Type)), f.fileIcon.cacheKey());
        QVERIFY(!f.model.index(0, col(Column::Name)).data(Qt::DecorationRole).isValid());

        for (int column = 0; column < 7; ++column) {
            // Only the horizontal bits of the alignment are compared. The letter columns R to H
            // are centred; all others are left-aligned.
            const int horizontal =
                f.model.index(0, column).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask;
            const bool letter = column >= col(Column::ReadOnly) && column <= col(Column::Hidden);
            QCOMPARE(horizontal, static_cast<int>(letter ? Qt::AlignHCenter : Qt::AlignLeft));
        }
    }

    void nonUtf8NameShowsReplacementCharacter() {
        if (Path::preferred_separator != '/')
            QSKIP("Windows names are UTF-16, not bytes");
        Fixture f;
        // The name is not valid UTF-8. The shown text carries a replacement character, while
        // path() gives back exactly the bytes passed in.
        f.model.addPath(std::string("/d/caf\xE9.txt"), false);
        QCoreApplication::processEvents();
        QCOMPARE(f.text(0, col(Column::Name)), QString::fromUtf8("/d/caf\xEF\xBF\xBD.txt"));
        QCOMPARE(f.model.path(0).string(), std::string("/d/caf\xE9.txt"));
    }

    void addsAreAnnouncedTogetherAtTheNextTurn() {
        Fixture f;
        QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
        for (int i = 0; i < 1000; ++i) {
            // A thousand adds within one turn of the event loop.
            f.model.addPath("/d/" + std::to_string(i), false);
        }
        QCOMPARE(f.model.count(), std::size_t{1000});
        // count() already sees all thousand rows; rowCount() and the view see none until the loop
        // turns.
        QCOMPARE(f.model.rowCount(), 0);
        QCOMPARE(inserted.count(), 0);

        QCoreApplication::processEvents();
        QCOMPARE(inserted.count(), 1);
        // One rowsInserted for rows 0 to 999. The last add, /d/999, is on top.
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 999);
        QCOMPARE(f.model.rowCount(), 1000);
        QCOMPARE(f.text(0, col(Column::Name)), QStringLiteral("/d/999"));

        // Rows not yet announced leave the view's rows where they were.
        f.model.addPath("/d/new", false);
        QCOMPARE(f.model.rowCount(), 1000);
        QCOMPARE(f.text(0, col(Column::Name)), QStringLiteral("/d/999"));
        // path() already counts the stored row, so its row 0 is /d/new while the view's row 0 is
        // still /d/999.
        QVERIFY(f.model.path(0) == Path("/d/new"));

        // Any other change announces them first, at once.
        f.model.setSelected(1, false);
        // setSelected first announces the stored row as a second rowsInserted. It then acts on row
        // 1 of the full list, which is /d/999; /d/new at row 0 stays selected, as new rows start
        // out.
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(f.model.rowCount(), 1001);
        QCOMPARE(f.text(1, col(Column::Name)), QStringLiteral("/d/999"));
        QVERIFY(!f.model.isSelected(1));
        QVERIFY(f.model.isSelected(0));
    }

    void factsAreOneChangeOverTheTouchedRows() {
        Fixture f;
        for (int i = 0; i < 300; ++i) {
            f.model.addPath("/d/" + std::to_string(i), false);
        }
        QCoreApplication::processEvents();
        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        // 12:05:09 UTC on 7 May 2002.
        const FileTime time = utc(2002, 5, 7, 12h + 5min + 9s);
        for (std::size_t row = 0; row < 300; ++row) {
            if (row == 7) {
                f.model.setFailure(row, Failure{2, "Datei nicht gefunden"});
            } else {
                // Row 7 gets a failure, row 3 a different attribute word, and every other row
                // kArchive.
                f.model.setFacts(row, row == 3 ? attr::kChangeable | attr::kDirectory : attr::kArchive, time);
            }
        }
        // Nothing is sent while the facts are set. The single dataChanged comes at the next turn
        // and spans every touched row, 0 to 299. It covers only the fact columns, ReadOnly through
        // DateTime, so Type and Name are not reported as changed.
        QCOMPARE(changed.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        const auto topLeft = changed.at(0).at(0).value<QModelIndex>();
        const auto bottomRight = changed.at(0).at(1).value<QModelIndex>();
        QCOMPARE(topLeft.row(), 0);
        QCOMPARE(bottomRight.row(), 299);
        QCOMPARE(topLeft.column(), col(Column::ReadOnly));
        QCOMPARE(bottomRight.column(), col(Column::DateTime));

        // The expected date text comes from the same regional format the model uses, so the check
        // holds in any locale.
        const QString dateText = tolvane::platform::fromUtf8(f.regional->dateTimeText(time));
        QVERIFY(!dateText.isEmpty());
        // Row 3's word shows all four letters; row 0's kArchive shows A alone, with the other
        // letter cells empty.
        QCOMPARE(QStringList({f.text(3, 2), f.text(3, 3), f.text(3, 4), f.text(3, 5), f.text(3, 6)}),
                 QStringList({QStringLiteral("R"), QStringLiteral("A"), QStringLiteral("S"),
                              QStringLiteral("H"), dateText}));
        QCOMPARE(QStringList({f.text(0, 2), f.text(0, 3), f.text(0, 4), f.text(0, 5)}),
                 QStringList({QString(), QStringLiteral("A"), QString(), QString()}));
        // A failed read: no letters, the reason in place of the date.
        QCOMPARE(QStringList({f.text(7, 2), f.text(7, 3), f.text(7, 4), f.text(7, 5), f.text(7, 6)}),
                 QStringList(
                     {QString(), QString(), QString(), QString(), QStringLiteral("Datei nicht gefunden")}));
    }

    void newRowsShowNoFactsUntilARefresh() {
        Fixture f;
        f.add({QStringLiteral("/d/a")});
        // An added row shows empty fact cells until setFacts or setFailure reaches it.
        for (int column = col(Column::ReadOnly); column <= col(Column::DateTime); ++column) {
            QVERIFY(f.text(0, column).isEmpty());
        }
    }

    void selectionCommands() {
        Fixture f;
        f.add(
            {QStringLiteral("/d/1"), QStringLiteral("/d/2"), QStringLiteral("/d/3"), QStringLiteral("/d/4")});
        // Rows start selected.
        QCOMPARE(f.flags(), QList<bool>({true, true, true, true}));
        f.model.selectNone();
        QCOMPARE(f.flags(), QList<bool>({false, false, false, false}));
        f.model.setSelected(2, true);
        // With only row 2 selected, inverting selects every other row and clears row 2; inverting
        // twice brings the single selection back.
        f.model.invertSelection();
        QCOMPARE(f.flags(), QList<bool>({true, true, false, true}));
        f.model.invertSelection();
        QCOMPARE(f.flags(), QList<bool>({false, false, true, false}));
        f.model.selectAll();
        QCOMPARE(f.flags(), QList<bool>({true, true, true, true}));
    }

    void removeSelected_data() {
        QTest::addColumn<QList<bool>>("selected");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<bool>("reset");
        // Builds names from /d/1 upward. f.add keeps them top to bottom, so row i holds /d/(i+1).
        const auto names = [](std::initializer_list<int> numbers) {
            QStringList out;
            for (int n : numbers) {
                out.append(QStringLiteral("/d/%1").arg(n));
            }
            return out;
        };
        // Rows 0, 2 and 3 are selected, leaving /d/2 and /d/5.
        QTest::newRow("positions 1, 3, 4 of 5")
            << QList<bool>{true, false, true, true, false} << names({2, 5}) << false;
        QTest::newRow("none") << QList<bool>{false, false, false, false, false} << names({1, 2, 3, 4, 5})
                              << false;
        QTest::newRow("all") << QList<bool>{true, true, true, true, true} << QStringList() << false;
        QList<bool> pattern;
        QStringList odd;
        for (int i = 1; i <= 40; ++i) {
            // Every even-numbered row of 40 is selected, giving 20 separate selected runs. Only
            // this row expects a modelReset; the smaller cases expect none.
            pattern.append(i % 2 == 0);
            if (i % 2 != 0) {
                odd.append(QStringLiteral("/d/%1").arg(i));
            }
        }
        QTest::newRow("20 runs") << pattern << odd << true;
    }

    void removeSelected() {
        QFETCH(QList<bool>, selected);
        QFETCH(QStringList, remaining);
        QFETCH(bool, reset);
        Fixture f;
        QStringList all;
        for (qsizetype i = 1; i <= selected.size(); ++i) {
            all.append(QStringLiteral("/d/%1").arg(i));
        }
        f.add(all);
        for (qsizetype i = 0; i < selected.size(); ++i) {
            f.model.setSelected(static_cast<std::size_t>(i), selected[i]);
        }
        QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);
        f.model.removeSelected();
        QCOMPARE(f.names(), remaining);
        QCOMPARE(f.model.count(), static_cast<std::size_t>(remaining.size()));
        // The rows left over were the unselected ones, so all their flags read false.
        QCOMPARE(f.flags(), QList<bool>(remaining.size(), false));
        QCOMPARE(resets.count(), reset ? 1 : 0);
        for (const QString& name : all) {
            // containsPath must forget every removed path and still know every kept one.
            QCOMPARE(f.model.containsPath(tolvane::platform::toUtf8(name)), remaining.contains(name));
        }
    }

    void clearDropsPendingRowsToo() {
        Fixture f;
        f.add({QStringLiteral("/d/1"), QStringLiteral("/d/2")});
        // Row 0 gets facts, and /d/3 is added but not announced before clear().
        f.model.setFacts(0, attr::kArchive, utc(2020, 1, 1));
        f.model.addPath("/d/3", false);
        f.model.clear();
        QCOMPARE(f.model.rowCount(), 0);
        QCOMPARE(f.model.count(), std::size_t{0});
        // After clear, the dropped /d/3 must not be announced later either.
        QSignalSpy any(&f.model, &QAbstractItemModel::rowsInserted);
        QCoreApplication::processEvents();
        QCOMPARE(any.count(), 0);
        QVERIFY(!f.model.containsPath("/d/3"));
    }

    void sortEachColumnBothWays_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        // Each row lists the expected names, split at spaces, with /d/ put in front of each.
        const auto row = [](const char* label, int key, int order, const char* names) {
            QStringList expected;
            for (const QString& name : QString::fromLatin1(names).split(QLatin1Char(' '))) {
                expected.append(QStringLiteral("/d/") + name);
            }
            QTest::newRow(label) << key << order << expected;
        };
        // Ties keep the row order of fillSortFixture in both directions. Files Beta.txt,
        // Gamma.txt, delta.txt come first ascending and after the folders descending, each group
        // still in its original order.
        row("Typ asc", col(Column::Type), 0, "Beta.txt Gamma.txt delta.txt alpha Epsilon");
        row("Typ desc", col(Column::Type), 1, "alpha Epsilon Beta.txt Gamma.txt delta.txt");
        // Names compare without regard to case: alpha, Beta.txt, delta.txt.
        row("Name asc", col(Column::Name), 0, "alpha Beta.txt delta.txt Epsilon Gamma.txt");
        row("Name desc", col(Column::Name), 1, "Gamma.txt Epsilon delta.txt Beta.txt alpha");
        // Only Beta.txt has R. The rest keep their original order, before it ascending and after
        // it descending.
        row("R asc", col(Column::ReadOnly), 0, "alpha Gamma.txt delta.txt Epsilon Beta.txt");
        row("R desc", col(Column::ReadOnly), 1, "Beta.txt alpha Gamma.txt delta.txt Epsilon");
        row("A asc", col(Column::Archive), 0, "alpha Gamma.txt delta.txt Beta.txt Epsilon");
        row("A desc", col(Column::Archive), 1, "Beta.txt Epsilon alpha Gamma.txt delta.txt");
        row("S asc", col(Column::System), 0, "Beta.txt alpha Gamma.txt delta.txt Epsilon");
        row("S desc", col(Column::System), 1, "Epsilon Beta.txt alpha Gamma.txt delta.txt");
        row("H asc", col(Column::Hidden), 0, "Beta.txt Gamma.txt delta.txt Epsilon alpha");
        row("H desc", col(Column::Hidden), 1, "alpha Beta.txt Gamma.txt delta.txt Epsilon");
        // Ascending, the row without facts comes first, then the failed row, then 31.01.2019,
        // 31.12.2019 and 01.02.2020 in order of time, not of text.
        row("Datum/Zeit asc", col(Column::DateTime), 0, "delta.txt Gamma.txt Beta.txt Epsilon alpha");
        row("Datum/Zeit desc", col(Column::DateTime), 1, "alpha Epsilon Beta.txt Gamma.txt delta.txt");
    }

    void sortEachColumnBothWays() {
        QFETCH(int, key);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        Fixture f;
        fillSortFixture(f);
        // Something the view remembers by position must follow its row.
        const QPersistentModelIndex beta = f.model.index(0, col(Column::Name));
        QSignalSpy layouts(&f.model, &QAbstractItemModel::layoutChanged);

        f.model.setSortKey(static_cast<Column>(key));
        f.model.setSortOrder(static_cast<ListRows::SortOrder>(order));
        // Key and order alone don't reorder an unsorted model; switching sorting on sends exactly
        // one layoutChanged.
        QCOMPARE(layouts.count(), 0);
        f.model.setSorted(true);
        QCOMPARE(layouts.count(), 1);
        QCOMPARE(f.names(), expected);
        QCOMPARE(QDir::fromNativeSeparators(beta.data().toString()), QStringLiteral("/d/Beta.txt"));
        QCOMPARE(beta.row(), static_cast<int>(expected.indexOf(QStringLiteral("/d/Beta.txt"))));
        QCOMPARE(f.model.count(), std::size_t{5});
    }

    void sortIsStableAndKeepsFlags() {
        Fixture f;
        fillSortFixture(f);
        // Row 1 is alpha; only its flag is cleared.
        f.model.setSelected(1, false);  // alpha
        f.model.setSortKey(Column::Name);
        f.model.setSorted(true);
        // Changing the key while sorted re-sorts at once. The four rows without R keep their name
        // order, and Beta.txt, the one with R, comes last. Each row carries its flag with it.
        f.model.setSortKey(Column::ReadOnly);
        QCOMPARE(f.names(), QStringList({QStringLiteral("/d/alpha"), QStringLiteral("/d/delta.txt"),
                                         QStringLiteral("/d/Epsilon"), QStringLiteral("/d/Gamma.txt"),
                                         QStringLiteral("/d/Beta.txt")}));
        QCOMPARE(f.flags(), QList<bool>({false, true, true, true, true}));
    }

    void sortWaitsForPendingRows() {
        Fixture f;
        f.add({QStringLiteral("/d/b")});
        // c and a are still unannounced when sorting is switched on, and the sort includes them.
        f.model.addPath("/d/c", false);
        f.model.addPath("/d/a", false);
        f.model.setSortKey(Column::Name);
        f.model.setSorted(true);
        QCOMPARE(f.names(),
                 QStringList({QStringLiteral("/d/a"), QStringLiteral("/d/b"), QStringLiteral("/d/c")}));
    }
};

QTEST_MAIN(WorkListModelTest)
#include "work_list_model_test.moc"
