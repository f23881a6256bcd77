/*
 * Tests QtStatusBar, a status bar built for a given dpi with two label panels, statistics and
 * hints. panelText returns the last text set for a panel at once, while the panel's QLabel may
 * catch up later, which is why some checks wait with QTRY. The statistics panel starts at 1440
 * twips, converted with twipsToPixels for the dpi, and grows to fit longer text. The hints panel
 * takes the rest of the bar.
 */
#include "platform/qt/qt_status_bar.h"

#include <QLabel>
#include <QTest>

#include "platform/qt/twips.h"

using tolvane::platform::QtStatusBar;
using tolvane::platform::StatusBar;

class QtStatusBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsWithZeroFilesAndNoHint() {
        QtStatusBar bar(96);
        // A new bar already reports zero files, both in the stored text and in its label.
        QCOMPARE(bar.panelText(StatusBar::kStatistics), std::string("0 Dateien"));
        QCOMPARE(bar.panelLabel(StatusBar::kStatistics)->text(), QStringLiteral("0 Dateien"));
        QCOMPARE(bar.panelText(StatusBar::kHints), std::string());
    }

    void panelsAreSunkenAndPanelOneIs1440TwipsWide() {
        // Two dpi values check that the panel width follows the dpi passed to the constructor.
        for (const qreal dpi : {96.0, 144.0}) {
            QtStatusBar bar(dpi);
            bar.resize(600, 20);
            bar.show();
            QVERIFY(QTest::qWaitForWindowExposed(&bar));
            QLabel* statistics = bar.panelLabel(StatusBar::kStatistics);
            QLabel* hints = bar.panelLabel(StatusBar::kHints);
            QCOMPARE(statistics->width(), tolvane::platform::twipsToPixels(1440, dpi));
            QVERIFY(hints->geometry().left() >= statistics->geometry().right());
            QVERIFY(hints->geometry().right() >= bar.width() - 2);  // the rest of the bar
            QCOMPARE(statistics->frameShadow(), QFrame::Sunken);
            QCOMPARE(hints->frameShadow(), QFrame::Sunken);
        }
    }

    void statisticsPanelGrowsUntilItsTextFits() {
        QtStatusBar bar(96);
        bar.resize(600, 20);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QLabel* statistics = bar.panelLabel(StatusBar::kStatistics);
        bar.setPanelText(StatusBar::kStatistics, "1000000 Dateien, davon 1000000 ausgewählt");
        QTRY_COMPARE(statistics->text(), QStringLiteral("1000000 Dateien, davon 1000000 ausgewählt"));
        // The panel must reach at least the label's size hint, so the whole text fits, and thereby
        // becomes wider than its starting width.
        QTRY_VERIFY(statistics->width() >= statistics->sizeHint().width());
        QVERIFY(statistics->width() > tolvane::platform::twipsToPixels(1440, 96));
    }

    void rapidTextsAreShownLatestLast() {
        QtStatusBar bar(96);
        // A thousand texts in a row, without turning the event loop in between.
        for (int i = 0; i < 1000; ++i)
            bar.setPanelText(StatusBar::kHints, "Die Liste wird aufgefüllt: /tmp/" + std::to_string(i));
        // Every text is kept at once; the label catches up with the last one.
        QCOMPARE(bar.panelText(StatusBar::kHints), std::string("Die Liste wird aufgefüllt: /tmp/999"));
        QTRY_COMPARE(bar.panelLabel(StatusBar::kHints)->text(),
                     QStringLiteral("Die Liste wird aufgefüllt: /tmp/999"));
    }

    void textsShowLiterallyAndRoundTrip() {
        QtStatusBar bar(96);
        // Tag-like text and an ampersand must be shown as written: the label uses plain text, and
        // the string comes back unchanged.
        const std::string hint = "Die Liste wird aufgefüllt: /tmp/<b>fett</b> & Ä";
        bar.setPanelText(StatusBar::kHints, hint);
        QCOMPARE(bar.panelText(StatusBar::kHints), hint);
        QCOMPARE(bar.panelLabel(StatusBar::kHints)->text(), QString::fromUtf8(hint.c_str()));
        QCOMPARE(bar.panelLabel(StatusBar::kHints)->textFormat(), Qt::PlainText);
        QCOMPARE(bar.panelText(StatusBar::kStatistics), std::string("0 Dateien"));
    }

    void eachPanelHasItsOwnToolTip() {
        QtStatusBar bar(96);
        bar.setPanelToolTip(StatusBar::kStatistics, "Statistik");
        bar.setPanelToolTip(StatusBar::kHints, "Hinweise");
        QCOMPARE(bar.panelLabel(StatusBar::kStatistics)->toolTip(), QStringLiteral("Statistik"));
        QCOMPARE(bar.panelLabel(StatusBar::kHints)->toolTip(), QStringLiteral("Hinweise"));
        // An empty tooltip clears only the hints panel; the statistics panel keeps its own.
        bar.setPanelToolTip(StatusBar::kHints, "");
        QVERIFY(bar.panelLabel(StatusBar::kHints)->toolTip().isEmpty());
        QCOMPARE(bar.panelLabel(StatusBar::kStatistics)->toolTip(), QStringLiteral("Statistik"));
    }
};

QTEST_MAIN(QtStatusBarTest)
#include "qt_status_bar_test.moc"
