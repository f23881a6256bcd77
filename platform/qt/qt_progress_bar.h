#pragma once

#include <cstdint>

#include "platform/user_interface.h"

class QProgressBar;

namespace tolvane::platform {

// The progress bar of the logic over a QProgressBar (not owned), which shows
// no text. Holds the 64-bit values and scales them into the bar's int range
// when they do not fit.
class QtProgressBar : public ProgressBar {
public:
    explicit QtProgressBar(QProgressBar* bar);

    void setMinimum(std::int64_t value) override;
    void setValue(std::int64_t value) override;
    void setMaximum(std::int64_t value) override;
    std::int64_t maximum() const override { return m_maximum; }

private:
    // Shows the three values; while the caller sets them one by one they may
    // briefly disagree, so the value is clamped into the range.
    void show();

    QProgressBar* m_bar;
    std::int64_t m_minimum = 0;
    std::int64_t m_value = 0;
    std::int64_t m_maximum = 0;
};

}  // namespace tolvane::platform
