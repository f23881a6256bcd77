/*
 * Gives the file system layer a clock that reads the system time and breaks it into local calendar
 * fields, turning struct tm's counts from 1900 and from month zero into plain years and months.
 */
#include <ctime>
#include <memory>

#include "platform/file_system.h"

namespace tolvane::platform {

namespace {

// The system clock read in the local time zone.
class PosixClock : public Clock {
public:
    LocalDateTime now() const override {
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        ::tzset();
        ::localtime_r(&t, &local);
        return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                             local.tm_hour,        local.tm_min,     local.tm_sec};
    }
};

}  // namespace

std::unique_ptr<Clock> makeNativeClock() {
    return std::make_unique<PosixClock>();
}

}  // namespace tolvane::platform
