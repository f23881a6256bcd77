/*
 * Tests the date-and-time editing logic against a fake set of six text fields and a fixed clock.
 * readFieldNumber and DaysInMonth are first checked alone against tables of inputs.
 * DateTimeFieldsLogic is then driven as a dialog would drive it: a field's text is written and
 * LostFocus is called, and the test compares the shown text, the stored record, the beeps and the
 * focus moves. InitDateTime fills fields and record from one clock reading, and the record changes
 * only when a field is left.
 */
#include "changes/date_time_fields.h"

#include <array>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fixed_clock.h"
#include "tests/support/recording_ui.h"

namespace tolvane::changes {
namespace {

using enum DateTimeIndex;

// The six fields as plain texts, with the focus moves and selections recorded.
class TextFields : public platform::DateTimeFields {
public:
    // at() throws std::out_of_range if indexOf maps a field outside the six slots, instead of
    // touching memory past the array.
    std::string text(DateTimeIndex field) const override { return texts.at(platform::indexOf(field)); }
    void setText(DateTimeIndex field, const std::string& text) override {
        texts.at(platform::indexOf(field)) = text;
    }
    // Neither call changes a text; both are only logged, so tests can check which fields were
    // selected or refocused and in what order.
    void selectAll(DateTimeIndex field) override { selections.push_back(field); }
    void setFocus(DateTimeIndex field) override { focus.push_back(field); }

    // Slot order matches the record: hour, minute, second, day, month, year, as the expected
    // arrays in the init test show.
    std::array<std::string, 6> texts;
    std::vector<DateTimeIndex> selections;
    std::vector<DateTimeIndex> focus;
};

// ---- The number reader ------------------------------------------------------------

struct Reading {
    const char* text;
    std::int64_t value;
    // Lets gtest print a failing parameter readably, for example "2.5" -> 2.
    friend std::ostream& operator<<(std::ostream& out, const Reading& r) {
        return out << '"' << r.text << "\" -> " << r.value;
    }
};

class ReadFieldNumber : public testing::TestWithParam<Reading> {};

// Leading blanks and a sign are skipped. Reading stops at the first character that cannot continue
// the number, so "1e3" gives 1 and "1 2" gives 1. A lone sign or point, or a blank after the sign,
// gives 0. An exact half goes to the even neighbour: "2.5" and "1.5" both give 2, while "2.501"
// gives 3.
TEST_P(ReadFieldNumber, ReadsTheLeadingNumberAndRoundsHalvesToEven) {
    EXPECT_EQ(readFieldNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadFieldNumber,
    testing::Values(Reading{"", 0}, Reading{"abc", 0}, Reading{"x7", 0}, Reading{"7", 7}, Reading{"07", 7},
                    Reading{"  12", 12}, Reading{"\t9", 9}, Reading{"12x", 12}, Reading{"1 2", 1},
                    Reading{"-3", -3}, Reading{"+4", 4}, Reading{"-", 0}, Reading{"- 3", 0}, Reading{".", 0},
                    Reading{"3.", 3}, Reading{".5", 0}, Reading{"0.5", 0}, Reading{"1.5", 2},
                    Reading{"2.5", 2}, Reading{"2.50", 2}, Reading{"2.501", 3}, Reading{"2.49", 2},
                    Reading{"2.6", 3}, Reading{"-1.5", -2}, Reading{"-2.5", -2}, Reading{"-0.6", -1},
                    Reading{"1.2.3", 1}, Reading{"1e3", 1}, Reading{"0x1F", 0}, Reading{"2100", 2100}));

// Only the side is checked: a value far past any bound must still compare as too large or too
// small. A later clamp then lands on the right bound, as year_far_out shows with 2100.
TEST(ReadFieldNumberLimits, HugeNumbersStayHugeInsteadOfWrapping) {
    EXPECT_GT(readFieldNumber("99999999999999999999999999999"), 2100);
    EXPECT_LT(readFieldNumber("-99999999999999999999999999999"), 0);
    EXPECT_GT(readFieldNumber("99999999999999999999999999999.5"), 2100);
}

// ---- DaysInMonth ------------------------------------------------------------------

struct MonthDays {
    int month;
    int year;
    int days;
    friend std::ostream& operator<<(std::ostream& out, const MonthDays& m) {
        return out << m.month << '/' << m.year << " -> " << m.days;
    }
};

class DaysInMonthTest : public testing::TestWithParam<MonthDays> {};

TEST_P(DaysInMonthTest, FollowsTheGregorianCalendar) {
    EXPECT_EQ(DaysInMonth(GetParam().month, GetParam().year), GetParam().days)
        << GetParam().month << '/' << GetParam().year;
}

// Gregorian leap rule: 2000 is a leap year, 1900 and 2100 are not. Months outside 1..12, including
// 0 and -1, give 0 days rather than failing.
INSTANTIATE_TEST_SUITE_P(
    Months, DaysInMonthTest,
    testing::Values(MonthDays{1, 2023, 31}, MonthDays{2, 2023, 28}, MonthDays{2, 2024, 29},
                    MonthDays{2, 2000, 29}, MonthDays{2, 2100, 28}, MonthDays{2, 1900, 28},
                    MonthDays{2, 1984, 29}, MonthDays{3, 2023, 31}, MonthDays{4, 2023, 30},
                    MonthDays{5, 2023, 31}, MonthDays{6, 2023, 30}, MonthDays{7, 2023, 31},
                    MonthDays{8, 2023, 31}, MonthDays{9, 2023, 30}, MonthDays{10, 2023, 31},
                    MonthDays{11, 2023, 30}, MonthDays{12, 2023, 31}, MonthDays{0, 2023, 0},
                    MonthDays{13, 2023, 0}, MonthDays{-1, 2023, 0}));

// ---- The fields -------------------------------------------------------------------

class DateTimeFieldsTest : public testing::Test {
protected:
    // 15.06.2023 10:20:30 unless a test enters something else.
    DateTimeFieldsTest() { m_logic.InitDateTime(); }

    // Types `text` into field `index` and leaves it.
    void enter(DateTimeIndex field, const std::string& text) {
        // Writes straight into the fake, bypassing setText, so only LostFocus can carry the text
        // into the record.
        m_fields.texts.at(platform::indexOf(field)) = text;
        m_logic.LostFocus(field, m_ui);
    }
    // Reads the record, not the field text; the two differ until the field is left.
    std::int16_t stored(DateTimeIndex field) const { return m_logic.NewDateTime()[field]; }
    const std::string& shown(DateTimeIndex field) const {
        return m_fields.texts.at(platform::indexOf(field));
    }

    TextFields m_fields;
    test::FixedClock m_clock{{2023, 6, 15, 10, 20, 30}};
    test::RecordingUi m_ui;
    // Declared after m_fields and m_clock because members are built in declaration order, and the
    // logic is handed references to both when it is constructed.
    DateTimeFieldsLogic m_logic{m_fields, m_clock};
};

TEST_F(DateTimeFieldsTest, InitDateTimeFillsFieldsAndRecordFromOneReadingWithoutLeadingZeros) {
    // 1970 is below the year field's lower bound of 1984, yet InitDateTime copies it unchanged;
    // bounds are applied only when a field is left.
    m_clock.set({1970, 5, 7, 7, 5, 9});  // a year outside the fields' bounds stays as it is
    m_logic.InitDateTime();
    // No leading zeros: 7 is written as "7", not "07".
    EXPECT_EQ(m_fields.texts, (std::array<std::string, 6>{"7", "5", "9", "7", "5", "1970"}));
    EXPECT_EQ(m_logic.NewDateTime(), (DateTimeValue{{7, 5, 9, 7, 5, 1970}}));
    EXPECT_EQ(toLocalDateTime(m_logic.NewDateTime()), (platform::LocalDateTime{1970, 5, 7, 7, 5, 9}));
    EXPECT_EQ(m_ui.beeps, 0);
}

TEST_F(DateTimeFieldsTest, GotFocusSelectsTheWholeField) {
    m_logic.GotFocus(Year);
    EXPECT_EQ(m_fields.selections, std::vector<DateTimeIndex>{Year});
}

struct Entry {
    const char* name;
    DateTimeIndex index;
    const char* typed;
    const char* shown;
    bool corrected;  // beep and focus back
};

class FieldCorrection : public DateTimeFieldsTest, public testing::WithParamInterface<Entry> {};

TEST_P(FieldCorrection, BringsTheValueIntoBoundsAndStoresIt) {
    const Entry& e = GetParam();
    // LostFocus parses the text, brings the number into the field's range, writes it back without
    // leading zeros and stores it.
    enter(e.index, e.typed);
    EXPECT_EQ(shown(e.index), e.shown);
    // The shown text and the stored number must agree, so a corrected value is both displayed and
    // recorded.
    EXPECT_EQ(std::to_string(stored(e.index)), e.shown);
    // A value already in range after parsing, such as "12x" or an empty hour read as 0, gives no
    // beep. Only a clamp beeps, once, and returns focus to the same field.
    EXPECT_EQ(m_ui.beeps, e.corrected ? 1 : 0);
    EXPECT_EQ(m_fields.focus,
              e.corrected ? std::vector<DateTimeIndex>{e.index} : std::vector<DateTimeIndex>{});
    // The stored day fits June 2023 in every case, so it is never touched.
    EXPECT_EQ(stored(Day), e.index == Day ? std::stoi(e.shown) : 15);
}

// Ranges, as the table shows: hour 0..23, minute and second 0..59, month 1..12, year 1984..2100,
// day from 1 to the month's length. An empty year reads as 0 and "85" as 85; both are raised to
// 1984.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldCorrection,
    testing::Values(
        Entry{"empty_hour", Hour, "", "0", false}, Entry{"empty_minute", Minute, "", "0", false},
        Entry{"empty_second", Second, "", "0", false}, Entry{"empty_day", Day, "", "1", true},
        Entry{"empty_month", Month, "", "1", true}, Entry{"empty_year", Year, "", "1984", true},
        Entry{"letters_hour", Hour, "ab", "0", false}, Entry{"hour_23", Hour, "23", "23", false},
        Entry{"hour_24", Hour, "24", "23", true}, Entry{"minute_minus_3", Minute, "-3", "0", true},
        Entry{"minute_59", Minute, "59", "59", false}, Entry{"second_60", Second, "60", "59", true},
        Entry{"second_half_rounds_even", Second, "1.5", "2", false},
        Entry{"hour_trailing_letter", Hour, "12x", "12", false},
        Entry{"hour_leading_zero", Hour, "07", "7", false},
        Entry{"month_leading_zero", Month, "05", "5", false}, Entry{"month_13", Month, "13", "12", true},
        Entry{"month_0", Month, "0", "1", true}, Entry{"year_two_digits", Year, "85", "1984", true},
        Entry{"year_1984", Year, "1984", "1984", false}, Entry{"year_2100", Year, "2100", "2100", false},
        Entry{"year_far_out", Year, "99999999999", "2100", true},
        Entry{"day_30_of_june", Day, "30", "30", false}, Entry{"day_31_of_june", Day, "31", "30", true},
        Entry{"day_0", Day, "0", "1", true}),
    [](const auto& p) { return std::string(p.param.name); });

// The day is checked against the stored month and year after either is left.
struct DayCheck {
    const char* name;
    platform::LocalDateTime start;  // only day, month and year count
    DateTimeIndex index;            // month or year
    const char* typed;
    const char* shown;
    const char* dayShown;
    // Counts every correction: a clamped year followed by a day lowered to fit it gives 2.
    int beeps;
    // Fields refocused, in the order they were corrected.
    std::vector<DateTimeIndex> focus;
};

class DayCheckTest : public DateTimeFieldsTest, public testing::WithParamInterface<DayCheck> {};

TEST_P(DayCheckTest, LowersATooLargeDayWithBeepAndFocus) {
    const DayCheck& c = GetParam();
    m_clock.set(c.start);
    // Re-initialises so the record starts from c.start; the fixture's constructor already read the
    // default clock.
    m_logic.InitDateTime();

    // Leaving month or year rechecks the stored day against DaysInMonth of the stored month and
    // year. A day that is too large is lowered to the month's last day, with a beep and focus on
    // Day.
    enter(c.index, c.typed);
    EXPECT_EQ(shown(c.index), c.shown);
    EXPECT_EQ(shown(Day), c.dayShown);
    EXPECT_EQ(std::to_string(stored(Day)), c.dayShown);
    EXPECT_EQ(m_ui.beeps, c.beeps);
    EXPECT_EQ(m_fields.focus, c.focus);
    // Whatever happened, the record is a date the calendar has.
    EXPECT_LE(stored(Day), DaysInMonth(stored(Month), stored(Year)));
}

// For example, "85" becomes 1984, which is a leap year, so 29 February stands and only the year's
// correction beeps.
INSTANTIATE_TEST_SUITE_P(
    Dates, DayCheckTest,
    testing::Values(
        DayCheck{"day_31_month_4", {2023, 1, 31}, Month, "4", "4", "30", 1, {Day}},
        DayCheck{"day_31_month_2", {2023, 1, 31}, Month, "2", "2", "28", 1, {Day}},
        DayCheck{"day_30_month_9", {2023, 1, 30}, Month, "09", "9", "30", 0, {}},
        DayCheck{"feb_29_2000", {2024, 2, 29}, Year, "2000", "2000", "29", 0, {}},
        DayCheck{"feb_29_2099", {2024, 2, 29}, Year, "2099", "2099", "28", 1, {Day}},
        // 2100 is no leap year: no 29 February may reach the file system.
        DayCheck{"feb_29_2100", {2024, 2, 29}, Year, "2100", "2100", "28", 1, {Day}},
        // The year is corrected to 2100 first, then the day follows it.
        DayCheck{"feb_29_year_corrected_to_2100", {2024, 2, 29}, Year, "3000", "2100", "28", 2, {Year, Day}},
        DayCheck{"feb_29_year_corrected_to_1984", {2024, 2, 29}, Year, "85", "1984", "29", 1, {Year}},
        // A corrected month is December: 31 days, the day stays.
        DayCheck{"day_31_month_13", {2023, 1, 31}, Month, "13", "12", "31", 1, {Month}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DateTimeFieldsTest, TheDayIsCheckedAgainstTheStoredMonthNotTheMonthText) {
    // Stores January, whose 31 days let day 31 pass below.
    enter(Month, "1");
    // February typed but not yet left: the record still says January.
    m_fields.texts[platform::indexOf(Month)] = "2";
    // Leaving Day checks against the record's January, not the field's "2".
    enter(Day, "31");
    EXPECT_EQ(shown(Day), "31");
    EXPECT_EQ(m_ui.beeps, 0);
    enter(Month, "2");
    // Only leaving Month stores February 2023, which has 28 days, so day 31 drops to 28 with one
    // beep.
    EXPECT_EQ(shown(Day), "28");
    EXPECT_EQ(m_ui.beeps, 1);
}

TEST_F(DateTimeFieldsTest, TypingAloneChangesNothingInTheRecord) {
    m_fields.texts[platform::indexOf(Hour)] = "5";
    m_fields.texts[platform::indexOf(Year)] = "1999";
    // Still the clock's 15.06.2023 10:20:30, because no LostFocus was called.
    EXPECT_EQ(m_logic.NewDateTime(), (DateTimeValue{{10, 20, 30, 15, 6, 2023}}));
}

}  // namespace
}  // namespace tolvane::changes
