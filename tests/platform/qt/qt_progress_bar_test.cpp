/*
 * Tests QtProgressBar, which takes 64-bit minimum, value and maximum and shows them on a
 * QProgressBar whose range is int. Ranges that fit are passed through unchanged; larger ones are
 * scaled, and for those only the shown proportion is checked, within 1e-6. The calls come in the
 * order the program uses: minimum, value, then maximum. So a value may arrive before the maximum
 * that makes it valid.
 */
#include "platform/qt/qt_progress_bar.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <QProgressBar>
#include <QTest>

using tolvane::platform::QtProgressBar;

class QtProgressBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheValueWithoutText() {
        QProgressBar widget;
        QtProgressBar bar(&widget);
        QVERIFY(!widget.isTextVisible());
        // value() at or below minimum() covers QProgressBar's reset state, in which no progress is
        // shown.
        QVERIFY(widget.value() <= widget.minimum());
    }

    void values_data() {
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("maximum");
        // -1: scaled, only the proportion is checked.
        QTest::addColumn<int>("shownMaximum");
        QTest::addColumn<int>("shownValue");
        constexpr qint64 kIntMax = std::numeric_limits<int>::max();
        QTest::newRow("in range") << qint64{0} << qint64{37} << qint64{500} << 500 << 37;
        QTest::newRow("empty run") << qint64{0} << qint64{0} << qint64{0} << 0 << 0;
        // INT_MAX is the largest maximum passed through unscaled.
        QTest::newRow("just fits") << qint64{0} << kIntMax << kIntMax << int{kIntMax} << int{kIntMax};
        // 2 * INT_MAX needs scaling. The value INT_MAX is half of it, so only the proportion 0.5
        // is checked.
        QTest::newRow("twice int, half way") << qint64{0} << kIntMax << 2 * kIntMax << -1 << -1;
        QTest::newRow("int64 end") << qint64{0} << std::numeric_limits<qint64>::max()
                                   << std::numeric_limits<qint64>::max() << -1 << -1;
        // maximum − minimum here exceeds the int64 range. Only the proportion, 0 because the value
        // equals the minimum, is checked.
        QTest::newRow("whole int64 span, start")
            << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::min()
            << std::numeric_limits<qint64>::max() << -1 << 0;
    }

    void values() {
        QFETCH(qint64, minimum);
        QFETCH(qint64, value);
        QFETCH(qint64, maximum);
        QFETCH(int, shownMaximum);
        QFETCH(int, shownValue);
        QProgressBar widget;
        QtProgressBar bar(&widget);
        // The order the program uses at the start of a run.
        bar.setMinimum(minimum);
        bar.setValue(value);
        bar.setMaximum(maximum);
        QCOMPARE(bar.maximum(), static_cast<std::int64_t>(maximum));
        if (shownMaximum >= 0) {
            QCOMPARE(widget.maximum(), shownMaximum);
            QCOMPARE(widget.value(), shownValue);
        }
        // Wherever the bar stands, it is within its range and in proportion.
        QVERIFY(widget.minimum() <= widget.value() && widget.value() <= widget.maximum());
        // The differences are taken in long double because maximum − minimum overflows int64 for
        // the whole-span row. Example: 37 in 0..500 gives 0.074 on both sides. An empty run, where
        // maximum equals minimum, counts as 0.
        const long double expected = maximum == minimum ? 0.0L
                                                        : (static_cast<long double>(value) - minimum) /
                                                              (static_cast<long double>(maximum) - minimum);
        const long double shown = widget.maximum() == widget.minimum()
                                      ? 0.0L
                                      : static_cast<long double>(widget.value() - widget.minimum()) /
                                            (widget.maximum() - widget.minimum());
        QVERIFY2(std::abs(static_cast<double>(expected - shown)) < 1e-6, "value out of proportion");
    }

    void valueSetBeforeTheNewMaximumIsNotLost() {
        QProgressBar widget;
        QtProgressBar bar(&widget);
        bar.setMinimum(0);
        bar.setValue(0);
        bar.setMaximum(10);
        bar.setValue(10);
        // A second run: Min, Value, Max, with the value above the old maximum.
        bar.setMinimum(0);
        bar.setValue(40);
        // The value 40 arrived while the maximum was still 10. Once the maximum is 100, the widget
        // must show 40, not a value held back by the old range.
        bar.setMaximum(100);
        QCOMPARE(widget.maximum(), 100);
        QCOMPARE(widget.value(), 40);
    }
};

QTEST_MAIN(QtProgressBarTest)
#include "qt_progress_bar_test.moc"
