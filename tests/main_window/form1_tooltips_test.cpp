// The hint switch on the real main window: every switchable hint appears and
// goes with the switch, the fixed ones stay, and each status bar panel shows
// its own hint where the pointer rests. Also the window's way to the About dialog.
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "assist/info_form.h"
#include "main_window/form1.h"
#include "platform/qt/qt_status_bar.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/form1_window.h"

using tolvane::main_window::Form1;
using tolvane::platform::StatusBar;
using tolvane::test::control;

namespace {

// Checks the hint switch on the real main window, shown through the shared test support. The table
// of control names and texts is the expectation: verifyHints walks it and both status panels, and
// requires every hint to equal its text when the switch is on and to be empty when it is off,
// while the switch's own hint and the banner's stay fixed. hintShownOver goes beyond the toolTip
// property by sending a tooltip event and reading what the toolkit actually displays. The
// remaining tests cover the About dialog opened from Btn_5 and the banner's cursor.
const QString kAttribHint = QStringLiteral(
    "Setzen bzw. entfernen Sie ein Häkchen, um das betreffende Attribut bei den ausgewählten Dateien zu "
    "setzen bzw. "
    "zu löschen");
const QString kSwitchHint = QStringLiteral("Schaltet die automatischen Hinweise ein oder aus");
const QString kBannerHint =
    QStringLiteral("Klicken Sie hier, um noch mehr interessante Orbisto-Programme kennenzulernen ...");

// The switchable hints by control name; the two status panels come separately.
const QList<QPair<QString, QString>>& controlHints() {
    // Built once on first call and shared by every test; the order matters to
    // listShowsItsHintOverItsEmptyArea, which reads entry 4, the Liste hint.
    static const QList<QPair<QString, QString>> hints = {
        {QStringLiteral("AttribChk_1"), kAttribHint},
        {QStringLiteral("AttribChk_2"), kAttribHint},
        {QStringLiteral("AttribChk_3"), kAttribHint},
        {QStringLiteral("AttribChk_4"), kAttribHint},
        {QStringLiteral("Liste"),
         QStringLiteral("Ziehen Sie die Namen der zu bearbeitenden Dateien in diese Liste")},
        {QStringLiteral("Btn_0"), QStringLiteral("Löscht alle Dateinamen aus der obenstehenden Liste")},
        {QStringLiteral("Btn_1"), QStringLiteral("Markiert alle Dateien in der Liste als ausgewählt")},
        {QStringLiteral("Btn_2"), QStringLiteral("Löscht alle Dateimarkierungen")},
        {QStringLiteral("Btn_3"), QStringLiteral("Kehrt die aktuelle Dateiauswahl um")},
        {QStringLiteral("Btn_4"),
         QStringLiteral("Löscht alle markierten Dateinamen aus der obenstehenden Liste")},
        {QStringLiteral("Btn_5"), QStringLiteral("Gibt Zusatzinfos über das Programm")},
        {QStringLiteral("Btn_8"),
         QStringLiteral("Startet die Bearbeitung aller markierten Dateien in der Liste")},
        {QStringLiteral("Btn_9"), QStringLiteral("Beendet das Programm")},
        {QStringLiteral("Btn_10"), QStringLiteral("Startet die Onlinehilfe")},
        {QStringLiteral("Bar"), QStringLiteral("Zeigt den aktuellen Verarbeitungsstand an")},
        {QStringLiteral("DateTime_0"), QStringLiteral("Feld für die Stunde des letzten Zugriffs")},
        {QStringLiteral("DateTime_1"), QStringLiteral("Feld für die Minute des letzten Zugriffs")},
        {QStringLiteral("DateTime_2"), QStringLiteral("Feld für die Sekunde des letzten Zugriffs")},
        {QStringLiteral("DateTime_3"), QStringLiteral("Feld für den Tag des letzten Zugriffs")},
        {QStringLiteral("DateTime_4"), QStringLiteral("Feld für den Monat des letzten Zugriffs")},
        {QStringLiteral("DateTime_5"), QStringLiteral("Feld für das Jahr des letzten Zugriffs")},
        {QStringLiteral("TouchChk"),
         QStringLiteral(
             "Markieren Sie diesen Punkt, wenn Sie den Zeitpunkt des letzten Zugriffs ändern wollen")},
    };
    return hints;
}

const QString kStatisticsHint = QStringLiteral("Kleine Statistik über die Dateien in der Liste");
const QString kHintsHint = QStringLiteral("Programmstatus und Hinweise für den Anwender");

}  // namespace

class Form1ToolTipsTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so every test function builds its window from the same
    // services.
    tolvane::test::WindowServices m_services;

    std::unique_ptr<Form1> makeWindow() { return tolvane::test::showForm1(m_services.services()); }

    static QLabel* panelLabel(QWidget& window, StatusBar::Panel which) {
        // The two panels are labels inside the status bar named Status, reached through
        // QtStatusBar rather than by their own object names.
        return control<tolvane::platform::QtStatusBar>(window, QStringLiteral("Status"))->panelLabel(which);
    }

    // What the toolkit shows when the pointer rests at the middle of `widget`.
    static QString hintShownOver(QWidget* widget) {
        // Hiding first keeps a tip left visible by an earlier call from being read as this
        // widget's answer.
        QToolTip::hideText();
        const QPoint middle = widget->rect().center();
        // A tooltip event at the widget's centre, with the matching global position, is what the
        // toolkit delivers when the pointer rests there; a widget with an empty toolTip shows
        // nothing, so the result is then an empty string.
        QHelpEvent event(QEvent::ToolTip, middle, widget->mapToGlobal(middle));
        QApplication::sendEvent(widget, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // Every switchable hint as it is now: all on, or all absent.
    static void verifyHints(QWidget& window, bool on) {
        for (const auto& [name, text] : controlHints())
            QVERIFY2(control<QWidget>(window, name)->toolTip() == (on ? text : QString()), qPrintable(name));
        QCOMPARE(panelLabel(window, StatusBar::kStatistics)->toolTip(), on ? kStatisticsHint : QString());
        QCOMPARE(panelLabel(window, StatusBar::kHints)->toolTip(), on ? kHintsHint : QString());
        // The fixed hints never change.
        QCOMPARE(control<QWidget>(window, QStringLiteral("ToolTipCheck"))->toolTip(), kSwitchHint);
        QCOMPARE(control<QWidget>(window, QStringLiteral("Image1"))->toolTip(), kBannerHint);
    }

private Q_SLOTS:
    void switchWritesAndClearsEveryHint() {
        // 22 table entries plus the two status panels make the 24 switchable hints; a changed
        // table fails here before any window is built.
        QCOMPARE(controlHints().size() + 2, 24);
        auto window = makeWindow();
        auto* toolTipCheck = control<QCheckBox>(*window, QStringLiteral("ToolTipCheck"));
        // The switch starts off, so the window opens with every switchable hint absent.
        QVERIFY(!toolTipCheck->isChecked());
        verifyHints(*window, false);

        // A real mouse click rather than setChecked, so the window reacts as it does to the user.
        QTest::mouseClick(toolTipCheck, Qt::LeftButton);
        QVERIFY(toolTipCheck->isChecked());
        verifyHints(*window, true);

        QTest::mouseClick(toolTipCheck, Qt::LeftButton);
        // A second click must remove every hint again, not merely stop adding new ones.
        verifyHints(*window, false);

        // The keyboard toggles it too.
        toolTipCheck->setFocus();
        // Space on the focused check box toggles it, turning the hints back on.
        QTest::keyClick(toolTipCheck, Qt::Key_Space);
        verifyHints(*window, true);
    }

    void eachPanelShowsItsOwnHintWhereThePointerRests() {
        auto window = makeWindow();
        // With the switch off, neither panel shows anything under a resting pointer.
        QCOMPARE(hintShownOver(panelLabel(*window, StatusBar::kStatistics)), QString());
        QCOMPARE(hintShownOver(panelLabel(*window, StatusBar::kHints)), QString());

        // click() toggles the switch with the same signals a user click emits.
        control<QCheckBox>(*window, QStringLiteral("ToolTipCheck"))->click();
        QCOMPARE(hintShownOver(panelLabel(*window, StatusBar::kStatistics)), kStatisticsHint);
        QCOMPARE(hintShownOver(panelLabel(*window, StatusBar::kHints)), kHintsHint);
    }

    void listShowsItsHintOverItsEmptyArea() {
        auto window = makeWindow();
        auto* liste = control<QAbstractItemView>(*window, QStringLiteral("Liste"));
        // The hint is checked over the viewport, the part of the list the pointer rests on when no
        // row is under it.
        QCOMPARE(hintShownOver(liste->viewport()), QString());
        control<QCheckBox>(*window, QStringLiteral("ToolTipCheck"))->click();
        QCOMPARE(hintShownOver(liste->viewport()), controlHints()[4].second);
    }

    void infoButtonOpensOneAboutDialog() {
        auto window = makeWindow();
        auto* info = control<QPushButton>(*window, QStringLiteral("Btn_5"));
        // Clicking twice must not open a second dialog; the loop below counts every InfoForm among
        // the top-level widgets.
        QTest::mouseClick(info, Qt::LeftButton);
        QTest::mouseClick(info, Qt::LeftButton);
        QList<tolvane::assist::InfoForm*> dialogs;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<tolvane::assist::InfoForm*>(widget))
                dialogs.append(dialog);
        }
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(dialogs[0]->isVisible());
        // The main window stays usable beside it.
        QVERIFY(window->isEnabled() && !dialogs[0]->isModal());
        // Destroying the main window must take the About dialog with it: afterwards no top-level
        // widget of any kind remains.
        window.reset();
        QCOMPARE(QApplication::topLevelWidgets().count(), 0);
    }

    void bannerShowsTheMousePointer() {
        auto window = makeWindow();
        const QCursor pointer = control<QWidget>(*window, QStringLiteral("Image1"))->cursor();
        // A bitmap cursor of 32 by 32 pixels means the banner carries its own pointer picture
        // instead of a standard shape.
        QCOMPARE(pointer.shape(), Qt::BitmapCursor);
        QCOMPARE(pointer.pixmap().size(), QSize(32, 32));
    }
};

QTEST_MAIN(Form1ToolTipsTest)
#include "form1_tooltips_test.moc"
