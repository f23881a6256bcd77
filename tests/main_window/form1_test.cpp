// The main window on the offscreen platform: its state right after start, its
// controls, and the dispatch of the command buttons.
#include "main_window/form1.h"

#include <memory>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "main_window/application.h"
#include "platform/qt/qt_status_bar.h"
#include "platform/qt/twips.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/form1_window.h"
#include "tests/support/path_access.h"
#include "tests/support/temp_dir.h"

using tolvane::main_window::Form1;
using tolvane::platform::ListRows;
using tolvane::platform::StatusBar;
using tolvane::test::control;
using tolvane::test::panelText;

namespace {

// The hint shown while the list is empty; both the start state and the clear command expect it.
const QString kEmptyListHint =
    QStringLiteral("Ziehen Sie die zu bearbeitenden Dateien in die obige Liste ...");

}  // namespace

class Form1Test : public QObject {
    Q_OBJECT

private:
    // Shared test services; every window built in this class uses them.
    tolvane::test::WindowServices m_services;

    // Returns a window built from the shared services and already shown by the helper.
    std::unique_ptr<Form1> makeWindow() { return tolvane::test::showForm1(m_services.services()); }

    // Adds rows for real files, topmost last; selects those whose flag is set.
    static void fill(Form1& window, const tolvane::test::TempDir& dir, const QList<bool>& selected) {
        // Each file is selected through row 0 just after it is added, so the new row is taken to
        // sit at the top. The flag at index i thus ends up on the row counted i from the bottom.
        for (qsizetype i = 0; i < selected.size(); ++i) {
            window.rows().addPath(dir.makeFile("f" + std::to_string(i) + ".txt"), false);
            window.rows().setSelected(0, selected[i]);
        }
        // A single ChkSituation after filling brings the boxes, buttons and statistics up to date
        // with the rows.
        window.ChkSituation();
    }

    // Reads the rows from the bottom up, so its flags line up with the order fill takes them in.
    // Example: fill {true, false} and get back {true, false}.
    static QList<bool> selection(Form1& window) {
        QList<bool> flags;
        for (std::size_t row = window.rows().count(); row-- > 0;)
            flags.append(window.rows().isSelected(row));
        return flags;
    }

private Q_SLOTS:
    // Checks the fresh window: the title, both status panels, an empty list and the default state
    // of its controls.
    void stateRightAfterStart() {
        auto window = makeWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Tolvane"));
        QCOMPARE(panelText(*window, StatusBar::kHints), kEmptyListHint);
        QCOMPARE(panelText(*window, StatusBar::kStatistics), QStringLiteral("0 Dateien, davon 0 ausgewählt"));
        QCOMPARE(window->rows().count(), std::size_t{0});

        // Hour, minute, second, day, month, year of the clock, without leading zeros.
        const QStringList moment = {QStringLiteral("14"), QStringLiteral("5"), QStringLiteral("9"),
                                    QStringLiteral("7"),  QStringLiteral("5"), QStringLiteral("2002")};
        // NewDateTime holds the same moment as numbers.
        const auto& record = window->NewDateTime().values;
        const std::array<int, 6> expected = {14, 5, 9, 7, 5, 2002};
        for (int index = 0; index < 6; ++index) {
            auto* field = control<QLineEdit>(*window, QStringLiteral("DateTime_%1").arg(index));
            QCOMPARE(field->text(), moment[index]);
            QCOMPARE(record.at(static_cast<std::size_t>(index)),
                     expected.at(static_cast<std::size_t>(index)));
            QVERIFY(!field->isEnabled());
        }

        // Every check box starts unticked.
        for (auto* box : window->findChildren<QCheckBox*>())
            QCOMPARE(box->checkState(), Qt::Unchecked);
        // With no rows, the commands that need a selection and the attribute and time boxes start
        // disabled.
        const QStringList disabled = {QStringLiteral("Btn_4"),       QStringLiteral("Btn_8"),
                                      QStringLiteral("AttribChk_1"), QStringLiteral("AttribChk_2"),
                                      QStringLiteral("AttribChk_3"), QStringLiteral("AttribChk_4"),
                                      QStringLiteral("TouchChk")};
        for (const QString& name : disabled)
            QVERIFY2(!control<QWidget>(*window, name)->isEnabled(), qPrintable(name));
        const QStringList enabled = {
            QStringLiteral("Btn_0"),  QStringLiteral("Btn_1"),        QStringLiteral("Btn_2"),
            QStringLiteral("Btn_3"),  QStringLiteral("Btn_5"),        QStringLiteral("Btn_9"),
            QStringLiteral("Btn_10"), QStringLiteral("ToolTipCheck"), QStringLiteral("Liste")};
        for (const QString& name : enabled)
            QVERIFY2(control<QWidget>(*window, name)->isEnabled(), qPrintable(name));

        // Only the switch and the banner carry a hint while hints are off.
        QCOMPARE(control<QWidget>(*window, QStringLiteral("ToolTipCheck"))->toolTip(),
                 QStringLiteral("Schaltet die automatischen Hinweise ein oder aus"));
        QCOMPARE(control<QWidget>(*window, QStringLiteral("Image1"))->toolTip(),
                 QStringLiteral(
                     "Klicken Sie hier, um noch mehr interessante Orbisto-Programme kennenzulernen ..."));
        QVERIFY(control<QWidget>(*window, QStringLiteral("Btn_8"))->toolTip().isEmpty());

        auto* bar = control<QProgressBar>(*window, QStringLiteral("Bar"));
        // The check allows either an untouched bar or one reset below its minimum.
        QVERIFY(bar->value() <= bar->minimum());
    }

    // A disabled date field paints its base in Frame1's window colour, so it blends into the
    // frame.
    void disabledDateFieldsTakeTheFrameColour() {
        auto window = makeWindow();
        const QColor frame =
            control<QGroupBox>(*window, QStringLiteral("Frame1"))->palette().color(QPalette::Window);
        auto* field = control<QLineEdit>(*window, QStringLiteral("DateTime_3"));
        QCOMPARE(field->palette().color(QPalette::Disabled, QPalette::Base), frame);
    }

    // Positions are given in twips and turned into pixels at the window's dpi. Captions keep the &
    // mnemonic, while accessible names leave it out; an empty value means that property is not
    // checked.
    void controlsHaveTheirCaptionsNamesAndPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("accessible");
        QTest::addColumn<QRect>("twips");
        QTest::newRow("Btn_1") << "Btn_1"
                               << "Alle aus&wählen"
                               << "Alle auswählen" << QRect(120, 3600, 1395, 312);
        QTest::newRow("Btn_2") << "Btn_2"
                               << "&Keine Auswahl"
                               << "Keine Auswahl" << QRect(1620, 3600, 1395, 312);
        QTest::newRow("Btn_3") << "Btn_3"
                               << "Ausw. &umkehren"
                               << "Ausw. umkehren" << QRect(3120, 3600, 1395, 312);
        QTest::newRow("Btn_4") << "Btn_4"
                               << "Aus&gew. löschen"
                               << "Ausgew. löschen" << QRect(6180, 3600, 1395, 312);
        QTest::newRow("Btn_0") << "Btn_0"
                               << "Liste l&öschen"
                               << "Liste löschen" << QRect(7680, 3600, 1455, 312);
        QTest::newRow("Btn_8") << "Btn_8"
                               << "&Start"
                               << "Start" << QRect(7680, 240, 1455, 375);
        QTest::newRow("Btn_10") << "Btn_10"
                                << "H&ilfe"
                                << "Hilfe" << QRect(7680, 720, 675, 315);
        QTest::newRow("Btn_5") << "Btn_5"
                               << "&Info"
                               << "Info" << QRect(8460, 720, 675, 315);
        QTest::newRow("Btn_9") << "Btn_9"
                               << "&Ende"
                               << "Ende" << QRect(7680, 1140, 1455, 315);
        QTest::newRow("AttribChk_1") << "AttribChk_1"
                                     << "&R - schreibgeschützt"
                                     << "R - schreibgeschützt" << QRect(180, 300, 1875, 195);
        QTest::newRow("AttribChk_2") << "AttribChk_2"
                                     << "&A - zu archivieren"
                                     << "A - zu archivieren" << QRect(180, 600, 1575, 195);
        QTest::newRow("AttribChk_3") << "AttribChk_3"
                                     << "&S - systembezogen"
                                     << "S - systembezogen" << QRect(180, 900, 1815, 195);
        QTest::newRow("AttribChk_4") << "AttribChk_4"
                                     << "&H - versteckt"
                                     << "H - versteckt" << QRect(180, 1200, 1575, 195);
        QTest::newRow("TouchChk") << "TouchChk"
                                  << "Datum und Zeit ändern"
                                  << "Datum und Zeit ändern" << QRect(2280, 240, 1935, 315);
        QTest::newRow("ToolTipCheck") << "ToolTipCheck"
                                      << "Automatische Hinweis&texte"
                                      << "Automatische Hinweistexte" << QRect(4620, 660, 2895, 195);
        // The date and time fields carry no caption, only an accessible name.
        QTest::newRow("DateTime_3") << "DateTime_3" << QString() << "Tag" << QRect(2880, 660, 315, 285);
        QTest::newRow("DateTime_4") << "DateTime_4" << QString() << "Monat" << QRect(3180, 660, 315, 285);
        QTest::newRow("DateTime_5") << "DateTime_5" << QString() << "Jahr" << QRect(3480, 660, 615, 285);
        QTest::newRow("DateTime_0") << "DateTime_0" << QString() << "Stunde" << QRect(2880, 1080, 315, 285);
        QTest::newRow("DateTime_1") << "DateTime_1" << QString() << "Minute" << QRect(3180, 1080, 315, 285);
        QTest::newRow("DateTime_2") << "DateTime_2" << QString() << "Sekunde" << QRect(3480, 1080, 315, 285);
        QTest::newRow("Liste") << "Liste" << QString() << "Bearbeitungsliste" << QRect(120, 240, 9015, 3255);
        QTest::newRow("Bar") << "Bar" << QString() << QString() << QRect(4620, 240, 2955, 315);
        QTest::newRow("Image1") << "Image1" << QString() << QString() << QRect(4620, 960, 2955, 480);
        QTest::newRow("Frame1") << "Frame1"
                                << "Bearbeitungsliste" << QString() << QRect(60, 0, 9255, 4095);
        QTest::newRow("Frame2") << "Frame2"
                                << "Steuerung" << QString() << QRect(60, 4200, 9255, 1575);
        QTest::newRow("Status") << "Status" << QString() << QString() << QRect(0, 5850, 9375, 255);
    }

    // Checks each control's geometry, its accessible name and, for buttons and group boxes, its
    // caption.
    void controlsHaveTheirCaptionsNamesAndPlaces() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, accessible);
        QFETCH(QRect, twips);
        auto window = makeWindow();
        auto* widget = control<QWidget>(*window, name);
        // The expected rectangles scale with the logical dpi, so the test holds at any screen
        // density.
        const qreal dpi = window->logicalDpiX();
        const QRect designed =
            tolvane::platform::twipsRect(twips.x(), twips.y(), twips.width(), twips.height(), dpi);
        if (name == QStringLiteral("TouchChk")) {
            // Widened where its caption needs it, never narrowed.
            QCOMPARE(widget->pos(), designed.topLeft());
            QCOMPARE(widget->height(), designed.height());
            QVERIFY(widget->width() >= designed.width());
            QVERIFY(widget->width() >= widget->sizeHint().width());
        } else {
            // Every other control must sit exactly on its designed rectangle.
            QCOMPARE(widget->geometry(), designed);
        }
        if (!accessible.isEmpty())
            QCOMPARE(widget->accessibleName(), accessible);
        // A button's caption is its text and a group box's caption is its title; the other widgets
        // have neither.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QCOMPARE(button->text(), caption);
        if (auto* frame = qobject_cast<QGroupBox*>(widget))
            QCOMPARE(frame->title(), caption);
    }

    // The window's size is fixed: equal minimum and maximum sizes mean it cannot be resized. It
    // has no Btn_6 or Btn_7, and Btn_8 is set in bold.
    void windowHasItsFixedClientSize() {
        auto window = makeWindow();
        const qreal dpi = window->logicalDpiX();
        const QSize size(tolvane::platform::twipsToPixels(9375, dpi),
                         tolvane::platform::twipsToPixels(6105, dpi));
        QCOMPARE(window->size(), size);
        QCOMPARE(window->minimumSize(), size);
        QCOMPARE(window->maximumSize(), size);
        QVERIFY(window->findChild<QPushButton*>(QStringLiteral("Btn_6")) == nullptr);
        QVERIFY(window->findChild<QPushButton*>(QStringLiteral("Btn_7")) == nullptr);
        QVERIFY(control<QPushButton>(*window, QStringLiteral("Btn_8"))->font().bold());
    }

    // Tab goes through the controls in exactly this order.
    void tabOrderFollowsTheControlTable() {
        auto window = makeWindow();
        const QStringList order = {
            QStringLiteral("Liste"),       QStringLiteral("Btn_1"),       QStringLiteral("Btn_2"),
            QStringLiteral("Btn_3"),       QStringLiteral("Btn_4"),       QStringLiteral("Btn_0"),
            QStringLiteral("AttribChk_1"), QStringLiteral("AttribChk_2"), QStringLiteral("AttribChk_3"),
            QStringLiteral("AttribChk_4"), QStringLiteral("TouchChk"),    QStringLiteral("DateTime_3"),
            QStringLiteral("DateTime_4"),  QStringLiteral("DateTime_5"),  QStringLiteral("DateTime_0"),
            QStringLiteral("DateTime_1"),  QStringLiteral("DateTime_2"),  QStringLiteral("ToolTipCheck"),
            QStringLiteral("Btn_8"),       QStringLiteral("Btn_10"),      QStringLiteral("Btn_5"),
            QStringLiteral("Btn_9")};
        // Walk the chain as Tab does, skipping widgets that take no tab focus.
        QWidget* current = control<QWidget>(*window, order.first());
        for (qsizetype i = 1; i < order.size(); ++i) {
            // The first loop stops if it comes back to current, so a chain without another tab
            // stop cannot loop forever.
            QWidget* next = current->nextInFocusChain();
            while (next != current && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            // A view's viewport and similar inner widgets belong to their control.
            while (next->objectName() != order[i] && next->parentWidget() != nullptr &&
                   next->parentWidget()->objectName() == order[i - 1])
                next = next->nextInFocusChain();
            QCOMPARE(next->objectName(), order[i]);
            current = next;
        }
    }

    // Each row names a command index, the selection before and after, whether focus moves to the
    // list, and the expected hint. kept means the hint from before the command is still there.
    void dispatch_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<bool>>("before");  // selection, bottom row first
        QTest::addColumn<QList<bool>>("after");
        QTest::addColumn<bool>("focusOnList");
        QTest::addColumn<QString>("hint");
        const QString kept = QStringLiteral("vorher");
        // Read bottom row first: inverting gives {false, true, false, false, true}, and removing
        // the selected keeps the two unselected rows.
        const QList<bool> pattern = {true, false, true, true, false};
        QTest::newRow("0 clears the list") << 0 << pattern << QList<bool>{} << true << kEmptyListHint;
        QTest::newRow("1 selects all")
            << 1 << pattern << QList<bool>{true, true, true, true, true} << true << kept;
        QTest::newRow("2 selects none")
            << 2 << pattern << QList<bool>{false, false, false, false, false} << true << kept;
        QTest::newRow("3 inverts") << 3 << pattern << QList<bool>{false, true, false, false, true} << true
                                   << kept;
        QTest::newRow("4 removes the selected") << 4 << pattern << QList<bool>{false, false} << true << kept;
        // Indices 6, 7, 11 and -1 change neither the rows nor the hint nor the focus.
        QTest::newRow("6 does nothing") << 6 << pattern << pattern << false << kept;
        QTest::newRow("7 does nothing") << 7 << pattern << pattern << false << kept;
        QTest::newRow("11 does nothing") << 11 << pattern << pattern << false << kept;
        QTest::newRow("-1 does nothing") << -1 << pattern << pattern << false << kept;
        // The commands also run on an empty list: 0 still shows the empty-list hint, and 1 and 3
        // change nothing.
        QTest::newRow("0 on an empty list") << 0 << QList<bool>{} << QList<bool>{} << true << kEmptyListHint;
        QTest::newRow("1 on an empty list") << 1 << QList<bool>{} << QList<bool>{} << true << kept;
        QTest::newRow("3 on an empty list") << 3 << QList<bool>{} << QList<bool>{} << true << kept;
    }

    void dispatch() {
        QFETCH(int, index);
        QFETCH(QList<bool>, before);
        QFETCH(QList<bool>, after);
        QFETCH(bool, focusOnList);
        QFETCH(QString, hint);
        const tolvane::test::TempDir dir;
        auto window = makeWindow();
        fill(*window, dir, before);
        // Puts a known text in the hints panel, so rows expecting kept can show the command left
        // it alone.
        window->UserInfo("vorher");
        // Focus starts on Btn_9, so focus on the list can only come from the command;
        // processEvents lets the focus change take effect.
        control<QWidget>(*window, QStringLiteral("Btn_9"))->setFocus();
        QApplication::processEvents();

        window->Btn_Click(static_cast<tolvane::main_window::Btn>(index));

        QCOMPARE(selection(*window), after);
        QCOMPARE(panelText(*window, StatusBar::kHints), hint);
        QCOMPARE(control<QWidget>(*window, QStringLiteral("Liste"))->hasFocus(), focusOnList);
        // The refresh ran last: the statistics tell the list as it is now.
        const auto selected = static_cast<int>(after.count(true));
        const QString statistics =
            QStringLiteral("%1 %2, davon %3 ausgewählt")
                .arg(after.size())
                .arg(after.size() == 1 ? QStringLiteral("Datei") : QStringLiteral("Dateien"))
                .arg(selected);
        // The statistics are compared only for commands that acted, since those are the ones that
        // end with the refresh.
        if (focusOnList)
            QCOMPARE(panelText(*window, StatusBar::kStatistics), statistics);
        // Both buttons are enabled exactly when at least one row is selected.
        QCOMPARE(control<QWidget>(*window, QStringLiteral("Btn_4"))->isEnabled(), selected > 0);
        QCOMPARE(control<QWidget>(*window, QStringLiteral("Btn_8"))->isEnabled(), selected > 0);
    }

    // With one selected row, ticking TouchChk enables the date fields in the normal base colour.
    // Losing the selection greys them out again, and selecting all restores them.
    void dateFieldsFollowTheSelectionAndTheTimeSwitch() {
        const tolvane::test::TempDir dir;
        auto window = makeWindow();
        fill(*window, dir, {true});
        auto* touch = control<QCheckBox>(*window, QStringLiteral("TouchChk"));
        auto* day = control<QLineEdit>(*window, QStringLiteral("DateTime_3"));
        const QColor frame =
            control<QGroupBox>(*window, QStringLiteral("Frame1"))->palette().color(QPalette::Window);
        const QColor base = window->palette().color(QPalette::Active, QPalette::Base);
        const auto colour = [day] { return day->palette().color(QPalette::Active, QPalette::Base); };
        QVERIFY(!day->isEnabled());

        QTest::mouseClick(touch, Qt::LeftButton);
        QVERIFY(touch->isChecked());
        QVERIFY(day->isEnabled());
        QCOMPARE(colour(), base);

        // No selection: the switch is disabled but keeps its tick; the fields take the frame's colour.
        window->Btn_Click(tolvane::main_window::Btn::SelectNone);
        QVERIFY(!touch->isEnabled());
        QVERIFY(touch->isChecked());
        QVERIFY(!day->isEnabled());
        QCOMPARE(colour(), frame);

        window->Btn_Click(tolvane::main_window::Btn::SelectAll);
        QVERIFY(touch->isEnabled());
        QVERIFY(touch->isChecked());
        QVERIFY(day->isEnabled());
        QCOMPARE(colour(), base);
    }

    // Makes the first of two files read-only, so AttribChk_1 turns grey. A user click takes it out
    // of grey, and a click on TouchChk brings the grey back.
    void aRefreshPutsBackWhatTheUserClickedInTheBoxes() {
        const tolvane::test::TempDir dir;
        auto window = makeWindow();
        fill(*window, dir, {true, true});
        auto fs = tolvane::platform::makeNativeFileSystem();
        const tolvane::platform::Path first = window->rows().path(0);
        const auto word = tolvane::test::readAttributes(*fs, first).value();
        // Only the first file changes, so the two files now disagree on read-only.
        QVERIFY(tolvane::test::writeAttributes(*fs, first, word | tolvane::platform::attr::kReadOnly).ok());
        window->ChkSituation();
        auto* readOnly = control<QCheckBox>(*window, QStringLiteral("AttribChk_1"));
        QCOMPARE(readOnly->checkState(), Qt::PartiallyChecked);
        QTest::mouseClick(readOnly, Qt::LeftButton);
        QVERIFY(readOnly->checkState() != Qt::PartiallyChecked);
        QTest::mouseClick(control<QCheckBox>(*window, QStringLiteral("TouchChk")), Qt::LeftButton);
        QCOMPARE(readOnly->checkState(), Qt::PartiallyChecked);
        // Where all agree there is no grey to click to (both files are
        // archive under Wine, neither elsewhere).
        auto* archive = control<QCheckBox>(*window, QStringLiteral("AttribChk_2"));
        // The files agree on archive, so there is no grey state to click to.
        const Qt::CheckState agreed = archive->checkState();
        QVERIFY(agreed != Qt::PartiallyChecked);
        QTest::mouseClick(archive, Qt::LeftButton);
        // Each click only flips between ticked and unticked.
        QCOMPARE(archive->checkState(), agreed == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        QTest::mouseClick(archive, Qt::LeftButton);
        QCOMPARE(archive->checkState(), agreed);
    }

    // A real mouse click on Btn_3 runs the invert command: {true, false} becomes {false, true}.
    void clickingAButtonDispatchesItsIndex() {
        const tolvane::test::TempDir dir;
        auto window = makeWindow();
        fill(*window, dir, {true, false});
        QTest::mouseClick(control<QPushButton>(*window, QStringLiteral("Btn_3")), Qt::LeftButton);
        QCOMPARE(selection(*window), (QList<bool>{false, true}));
        QCOMPARE(panelText(*window, StatusBar::kStatistics), QStringLiteral("2 Dateien, davon 1 ausgewählt"));
    }

    // Btn_9 closes the window at once, with rows in the list and no question asked.
    void endClosesTheWindowAtOnceAlsoWithEntries() {
        const tolvane::test::TempDir dir;
        auto window = makeWindow();
        fill(*window, dir, {true, true});
        QTest::mouseClick(control<QPushButton>(*window, QStringLiteral("Btn_9")), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // The German translation installs, and Qt's standard Yes button then reads &Ja.
    void germanStandardButtons() {
        QVERIFY(tolvane::main_window::installGermanTranslation(*qApp));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
    }
};

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
