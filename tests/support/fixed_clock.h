#pragma once

#include "platform/date_time.h"

namespace tolvane::test {

// A clock that always tells the moment it was given.
class FixedClock : public platform::Clock {
public:
    explicit FixedClock(platform::LocalDateTime now) : m_now(now) {}
    platform::LocalDateTime now() const override { return m_now; }
    void set(platform::LocalDateTime now) { m_now = now; }

private:
    platform::LocalDateTime m_now;
};

}  // namespace tolvane::test
