#include <memory>
#include <string>
#include <windows.h>

#include "platform/file_system.h"
#include "platform/windows/windows_paths.h"
#include "platform/windows/windows_time.h"

namespace tolvane::platform {

namespace {

// Date-time text in the user's regional settings, read at every call.
class WindowsRegionalFormat : public RegionalFormat {
public:
    // Short date, blank, long time; the date alone at local midnight.
    std::string dateTimeText(FileTime time) const override {
        const auto local = windows::utcToLocal(time);
        if (!local)
            return {};
        SYSTEMTIME st{};
        st.wYear = static_cast<WORD>(local->year);
        st.wMonth = static_cast<WORD>(local->month);
        st.wDay = static_cast<WORD>(local->day);
        st.wHour = static_cast<WORD>(local->hour);
        st.wMinute = static_cast<WORD>(local->minute);
        st.wSecond = static_cast<WORD>(local->second);
        wchar_t date[128];
        if (::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128, nullptr) ==
            0)
            return {};
        std::wstring text = date;
        if (local->hour != 0 || local->minute != 0 || local->second != 0) {
            wchar_t clock[128];
            // No flags and no format: the long time form.
            if (::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, clock, 128) == 0)
                return {};
            text += L' ';
            text += clock;
        }
        return windows::utf8FromWide(text);
    }
};

}  // namespace

std::unique_ptr<RegionalFormat> makeNativeRegionalFormat() {
    return std::make_unique<WindowsRegionalFormat>();
}

}  // namespace tolvane::platform
