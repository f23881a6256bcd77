#include <memory>
#include <windows.h>

#include "platform/file_system.h"

namespace tolvane::platform {

namespace {

// The system clock in the user's time zone.
class WindowsClock : public Clock {
public:
    LocalDateTime now() const override {
        SYSTEMTIME local{};
        ::GetLocalTime(&local);
        return LocalDateTime{local.wYear, local.wMonth,  local.wDay,
                             local.wHour, local.wMinute, local.wSecond};
    }
};

}  // namespace

std::unique_ptr<Clock> makeNativeClock() {
    return std::make_unique<WindowsClock>();
}

}  // namespace tolvane::platform
