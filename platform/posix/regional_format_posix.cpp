#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tolvane::platform {

namespace {

// The LC_TIME locale name the environment asks for, as setlocale(LC_TIME, "") would take it.
std::string_view timeLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return "C";
}

// The C locale's date is American and English; it stands for "no regional settings".
bool isPlainLocale(std::string_view name) {
    return name == "C" || name == "POSIX" || name.starts_with("C.");
}

// Date-time text under the LC_TIME of the environment at construction,
// independent of the program's global locale.
class PosixRegionalFormat : public RegionalFormat {
public:
    PosixRegionalFormat() {
        if (!isPlainLocale(timeLocaleName()))
            m_locale = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    }
    ~PosixRegionalFormat() override {
        if (m_locale)
            ::freelocale(m_locale);
    }
    PosixRegionalFormat(const PosixRegionalFormat&) = delete;
    PosixRegionalFormat& operator=(const PosixRegionalFormat&) = delete;

    // Short date, blank, long time; the date alone at local midnight.
    std::string dateTimeText(FileTime time) const override {
        const auto t = static_cast<std::time_t>(time.time_since_epoch().count());
        std::tm local{};
        ::tzset();
        if (!::localtime_r(&t, &local))
            return {};
        const bool midnight = local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0;
        if (m_locale) {
            char buffer[128];
            const std::size_t n =
                ::strftime_l(buffer, sizeof buffer, midnight ? "%x" : "%x %X", &local, m_locale);
            // The locale's code set need not be UTF-8.
            if (n > 0)
                return displayText(Path(std::string(buffer, n)));
        }
        return germanText(local, midnight);
    }

private:
    static std::string germanText(const std::tm& local, bool midnight) {
        char buffer[64];
        const int n = midnight ? std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", local.tm_mday,
                                               local.tm_mon + 1, local.tm_year + 1900)
                               : std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d %02d:%02d:%02d",
                                               local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                                               local.tm_hour, local.tm_min, local.tm_sec);
        return std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
    }

    locale_t m_locale = nullptr;
};

}  // namespace

std::unique_ptr<RegionalFormat> makeNativeRegionalFormat() {
    return std::make_unique<PosixRegionalFormat>();
}

}  // namespace tolvane::platform
