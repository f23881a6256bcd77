/*
 * Holds the bar's minimum, value and maximum as 64-bit numbers and redraws the QProgressBar after
 * every setter through show(). show() clamps the value into the range, passes it straight through
 * when the range fits into int, and otherwise rescales it.
 */
#include "platform/qt/qt_progress_bar.h"

#include <algorithm>
#include <limits>

#include <QProgressBar>

namespace tolvane::platform {

QtProgressBar::QtProgressBar(QProgressBar* bar) : m_bar(bar) {
    Q_ASSERT(m_bar != nullptr);
    m_bar->setTextVisible(false);
    m_minimum = m_bar->minimum();
    m_maximum = m_bar->maximum();
    // The bar starts empty, whatever value the widget held.
    m_value = m_minimum;
    show();
}

void QtProgressBar::setMinimum(std::int64_t value) {
    m_minimum = value;
    show();
}

void QtProgressBar::setValue(std::int64_t value) {
    m_value = value;
    show();
}

void QtProgressBar::setMaximum(std::int64_t value) {
    m_maximum = value;
    show();
}

void QtProgressBar::show() {
    constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
    constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
    const std::int64_t low = m_minimum;
    // A maximum below the minimum collapses the range: minimum 10 and maximum 5 show as 10..10.
    const std::int64_t high = std::max(m_minimum, m_maximum);
    const std::int64_t value = std::clamp(m_value, low, high);
    if (low >= kIntMin && high <= kIntMax) {
        m_bar->setRange(static_cast<int>(low), static_cast<int>(high));
        m_bar->setValue(static_cast<int>(value));
        return;
    }
    // Shifted to start at 0 and divided until the span fits; unsigned, since
    // the span of two int64 values may not fit into int64 itself.
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    // For example, a span of 3 × INT_MAX gives divisor 4, so span / 4 fits into int.
    const std::uint64_t divisor = span / static_cast<std::uint64_t>(kIntMax) + 1;
    const std::uint64_t offset = static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(low);
    m_bar->setRange(0, static_cast<int>(span / divisor));
    m_bar->setValue(static_cast<int>(offset / divisor));
}

}  // namespace tolvane::platform
