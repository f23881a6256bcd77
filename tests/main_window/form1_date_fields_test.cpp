// The six date and time fields of the real window, offscreen, driven as a
// user drives them: Tab, Shift+Tab, clicks, another window in between, the
// context menu. Only a field the user leaves is checked, and the focus ends
// where the correction rules put it.
#include <array>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyleHints>
#include <QTest>

#include "main_window/form1.h"
#include "tests/support/form1_window.h"
#include "tests/support/temp_dir.h"

using tolvane::main_window::Form1;
using tolvane::platform::DateTimeIndex;
using tolvane::platform::LocalDateTime;
using tolvane::test::control;

namespace {

// Hour, minute, second, day, month, year: the fields' order by index.
using Six = std::array<int, 6>;

// As a date and a time, so that a failure reads like the window.
QString show(const Six& v) {
    return QStringLiteral("%1.%2.%3 %4:%5:%6").arg(v[3]).arg(v[4]).arg(v[5]).arg(v[0]).arg(v[1]).arg(v[2]);
}

// A field's number in its object name.
int number(DateTimeIndex field) {
    return static_cast<int>(field);
}

QString fieldName(int index) {
    return QStringLiteral("DateTime_%1").arg(index);
}

// How the user leaves the field that holds the focus.
enum class Leave { Tab, Backtab, ClickYear };

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace

Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(LocalDateTime)
Q_DECLARE_METATYPE(Six)

class Form1DateFieldsTest : public QObject {
    Q_OBJECT

private:
    tolvane::test::WindowServices m_services;
    tolvane::test::TempDir m_dir;
    std::unique_ptr<Form1> m_window;

    // The window at `now`, with one selected file and "Datum und Zeit ändern"
    // ticked, so that the fields take input; active, as a user has it.
    void open(const LocalDateTime& now) {
        m_services.clock.set(now);
        m_window = tolvane::test::showForm1(m_services.services());
        m_window->rows().addPath(m_dir.makeFile("f.txt"), false);
        m_window->rows().setSelected(0, true);
        control<QCheckBox>(*m_window, QStringLiteral("TouchChk"))->setChecked(true);
        m_window->ChkSituation();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QVERIFY(field(number(DateTimeIndex::Day))->isEnabled());
    }

    QLineEdit* field(int index) const { return control<QLineEdit>(*m_window, fieldName(index)); }

    // Enters field `index` as Tab does; its text is then selected.
    void enterByTab(int index) {
        field(index)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(field(index)->selectedText(), field(index)->text());
    }

    Six texts() const {
        Six values{};
        for (int index = 0; index < 6; ++index)
            values.at(static_cast<std::size_t>(index)) = field(index)->text().toInt();
        return values;
    }

    Six record() const {
        Six values{};
        for (std::size_t index = 0; index < 6; ++index)
            values.at(index) = m_window->NewDateTime().values.at(index);
        return values;
    }

    // The field that holds the focus once pending events have run.
    int focusedField() const {
        QCoreApplication::processEvents();
        for (int index = 0; index < 6; ++index) {
            if (field(index)->hasFocus())
                return index;
        }
        return -1;
    }

private Q_SLOTS:
    void cleanup() { m_window.reset(); }

    void aCorrectionChecksNoOtherField_data() {
        QTest::addColumn<LocalDateTime>("now");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Leave>("leave");
        QTest::addColumn<Six>("shown");  // also what the record holds
        QTest::addColumn<int>("focus");

        // The clock's year lies outside 1984..2100: the year field shows it
        // unchanged, and only leaving that field would correct it.
        const LocalDateTime in1970{1970, 5, 7, 14, 5, 9};
        QTest::newRow("month 13, Tab towards the year")
            << in1970 << 4 << "13" << Leave::Tab << Six{14, 5, 9, 7, 12, 1970} << 4;
        QTest::newRow("hour 99, Shift+Tab back to the year")
            << in1970 << 0 << "99" << Leave::Backtab << Six{23, 5, 9, 7, 5, 1970} << 0;
        QTest::newRow("minute 75, click into the year")
            << in1970 << 1 << "75" << Leave::ClickYear << Six{14, 59, 9, 7, 5, 1970} << 1;
        QTest::newRow("day empty, click into the year")
            << in1970 << 3 << "" << Leave::ClickYear << Six{14, 5, 9, 1, 5, 1970} << 3;
        // A month that lowers the day sends the focus to the day.
        QTest::newRow("month 4 lowers day 31, Tab towards the year")
            << LocalDateTime{1970, 1, 31, 14, 5, 9} << 4 << "4" << Leave::Tab << Six{14, 5, 9, 30, 4, 1970}
            << 3;
        // The year is corrected to 2100, whose February has 28 days: the day
        // follows, and the focus with it.
        QTest::newRow("year 3000 on 29 February, Tab") << LocalDateTime{1972, 2, 29, 14, 5, 9} << 5 << "3000"
                                                       << Leave::Tab << Six{14, 5, 9, 28, 2, 2100} << 3;
        QTest::newRow("a value in range moves on")
            << in1970 << 4 << "11" << Leave::Tab << Six{14, 5, 9, 7, 11, 1970} << 5;
    }

    void aCorrectionChecksNoOtherField() {
        QFETCH(LocalDateTime, now);
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(Leave, leave);
        QFETCH(Six, shown);
        QFETCH(int, focus);
        open(now);
        enterByTab(index);
        QLineEdit* edited = field(index);
        if (typed.isEmpty())
            QTest::keyClick(edited, Qt::Key_Backspace);
        else
            QTest::keyClicks(edited, typed);

        switch (leave) {
            case Leave::Tab:
                QTest::keyClick(edited, Qt::Key_Tab);
                break;
            case Leave::Backtab:
                QTest::keyClick(edited, Qt::Key_Tab, Qt::ShiftModifier);
                break;
            case Leave::ClickYear:
                QTest::mouseClick(field(number(DateTimeIndex::Year)), Qt::LeftButton);
                break;
        }

        QCOMPARE(show(texts()), show(shown));
        QCOMPARE(show(record()), show(shown));
        QCOMPARE(focusedField(), focus);
        // The field the focus ends in is ready to be typed over.
        QTRY_COMPARE(field(focus)->selectedText(), field(focus)->text());
    }

    // Switching to another program and back is no leaving and no entering:
    // the field keeps its half-typed text and its caret.
    void anotherWindowInBetweenNeitherChecksNorSelects() {
        open({1970, 5, 7, 14, 5, 9});
        QLineEdit* year = field(number(DateTimeIndex::Year));
        enterByTab(number(DateTimeIndex::Year));
        QTest::keyClicks(year, QStringLiteral("19"));

        QWidget other;
        other.setWindowTitle(QStringLiteral("anderes Programm"));
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(year->text(), QStringLiteral("19"));
        QCOMPARE(record()[5], 1970);

        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QCOMPARE(focusedField(), 5);
        QVERIFY(!year->hasSelectedText());
        QTest::keyClicks(year, QStringLiteral("99"));
        QCOMPARE(year->text(), QStringLiteral("1999"));

        QTest::keyClick(year, Qt::Key_Tab);
        QCOMPARE(year->text(), QStringLiteral("1999"));
        QCOMPARE(record()[5], 1999);
        QCOMPARE(focusedField(), 0);
    }

    void enteringSelectsTheWholeText_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Tab from the month") << "Tab";
        QTest::newRow("Shift+Tab from the hour") << "Backtab";
        QTest::newRow("click") << "click";
    }

    void enteringSelectsTheWholeText() {
        QFETCH(QString, how);
        open({2002, 5, 7, 14, 5, 9});
        QLineEdit* year = field(number(DateTimeIndex::Year));
        if (how == QStringLiteral("Tab")) {
            enterByTab(number(DateTimeIndex::Month));
            QTest::keyClick(field(number(DateTimeIndex::Month)), Qt::Key_Tab);
        } else if (how == QStringLiteral("Backtab")) {
            enterByTab(number(DateTimeIndex::Hour));
            QTest::keyClick(field(number(DateTimeIndex::Hour)), Qt::Key_Tab, Qt::ShiftModifier);
        } else {
            enterByTab(number(DateTimeIndex::Day));
            QTest::mouseClick(year, Qt::LeftButton);
        }
        QCOMPARE(focusedField(), 5);
        QTRY_COMPARE(year->selectedText(), QStringLiteral("2002"));
        QTest::keyClicks(year, QStringLiteral("2010"));
        QCOMPARE(year->text(), QStringLiteral("2010"));
    }

    // The context menu takes the focus for a while; the field is still the
    // one being edited, and is checked only when the user really leaves it.
    void theContextMenuIsNoLeaving() {
        open({2002, 5, 7, 14, 5, 9});
        QLineEdit* day = field(number(DateTimeIndex::Day));
        enterByTab(number(DateTimeIndex::Day));
        QTest::keyClick(day, Qt::Key_Backspace);
        QCOMPARE(day->text(), QString());

        const QPoint inside = day->rect().center();
        QContextMenuEvent request(QContextMenuEvent::Mouse, inside, day->mapToGlobal(inside));
        QApplication::sendEvent(day, &request);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QCOMPARE(day->text(), QString());
        QCOMPARE(record()[3], 7);

        menu->close();
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        QCOMPARE(QApplication::focusWidget(), day);
        QCOMPARE(day->text(), QString());
        QCOMPARE(record()[3], 7);
        // The offscreen platform leaves no window active once the popup is
        // gone; a desktop gives the activation back to the window at once.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QCOMPARE(focusedField(), 3);

        QTest::keyClick(day, Qt::Key_Tab);
        QCOMPARE(day->text(), QStringLiteral("1"));
        QCOMPARE(record()[3], 1);
        QCOMPARE(focusedField(), 3);
        QTRY_COMPARE(day->selectedText(), QStringLiteral("1"));
    }

    // After a correction the field has the focus again, caret blinking, as
    // after any other entry.
    void theCaretBlinksAfterACorrection() {
        QStyleHints* hints = QGuiApplication::styleHints();
        const int flashTime = hints->cursorFlashTime();
        hints->setCursorFlashTime(100);
        open({2002, 5, 7, 14, 5, 9});
        QLineEdit* month = field(number(DateTimeIndex::Month));
        enterByTab(number(DateTimeIndex::Month));
        QTest::keyClicks(month, QStringLiteral("13"));
        QTest::keyClick(month, Qt::Key_Tab);
        QCOMPARE(month->text(), QStringLiteral("12"));
        QCOMPARE(focusedField(), 4);
        QTRY_COMPARE(month->selectedText(), QStringLiteral("12"));

        PaintCounter counter;
        month->installEventFilter(&counter);
        // The caret blinks five times in this wait; a caret that stands still
        // gets no paint at all.
        QTest::qWait(500);
        month->removeEventFilter(&counter);
        hints->setCursorFlashTime(flashTime);
        QVERIFY2(counter.paints >= 2, qPrintable(QStringLiteral("%1 paints").arg(counter.paints)));
    }
};

QTEST_MAIN(Form1DateFieldsTest)
#include "form1_date_fields_test.moc"
