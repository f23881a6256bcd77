/*
 * Checks the native regional format's date-time text and the native clock against the process
 * environment. EnvScope sets TZ, LC_ALL and LC_TIME for one test and puts them back in reverse
 * order of declaration when the test ends. Every change is followed by tzset, so the C library's
 * local-time conversion sees the new zone. The parameterized cases fix the zone to Europe/Berlin
 * and expect the day.month.year form with the time for every LC_TIME value tried. At exactly local
 * midnight only the date is expected.
 */
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <locale.h>
#include <optional>
#include <string>
#include <tuple>

#include "platform/file_system.h"

namespace tolvane::platform {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class EnvScope {
public:
    // `name` is kept as a pointer, not copied, so it has to outlive the scope; the string literals
    // used here do. A null `value` removes the variable instead of setting it.
    EnvScope(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
        ::tzset();
    }
    // Puts back the saved text, or removes the variable if it had none before, then calls tzset
    // again so a restored TZ takes effect.
    ~EnvScope() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
        ::tzset();
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Builds the instant for the given UTC calendar date and time of day.
FileTime utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    using namespace std::chrono;
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

struct Case {
    const char* name;
    const char* lcTime;
    FileTime time;
    const char* expected;
};

class RegionalText : public testing::TestWithParam<Case> {};

TEST_P(RegionalText, ShortDateBlankLongTimeOrDateAloneAtMidnight) {
    const EnvScope zone("TZ", "Europe/Berlin");
    // LC_ALL is cleared because, when set, it overrides LC_TIME, and the case's locale would never
    // be seen.
    const EnvScope all("LC_ALL", nullptr);
    const EnvScope time("LC_TIME", GetParam().lcTime);
    // Only the German cases need de_DE installed. The C, POSIX and unknown locales are expected to
    // give the German form anyway, so they run everywhere.
    if (std::string(GetParam().lcTime).starts_with("de_DE")) {
        const locale_t probe = ::newlocale(LC_TIME_MASK, GetParam().lcTime, static_cast<locale_t>(nullptr));
        if (!probe)
            GTEST_SKIP() << "locale " << GetParam().lcTime << " is not installed";
        ::freelocale(probe);
    }
    EXPECT_EQ(makeNativeRegionalFormat()->dateTimeText(GetParam().time), GetParam().expected);
}

// Berlin is UTC+2 in May and UTC+1 in January. So 12:05:09 UTC on 7 May shows 14:05:09, and
// 09:20:30 UTC on 15 January shows 10:20:30. 22:00:00 UTC on 6 May is 00:00:00 local on 7 May, so
// only the date is shown.
INSTANTIATE_TEST_SUITE_P(
    Locales, RegionalText,
    testing::Values(
        Case{"german", "de_DE.UTF-8", utc(2002, 5, 7, 12, 5, 9), "07.05.2002 14:05:09"},
        Case{"german_winter", "de_DE.UTF-8", utc(2002, 1, 15, 9, 20, 30), "15.01.2002 10:20:30"},
        Case{"german_midnight", "de_DE.UTF-8", utc(2002, 5, 6, 22, 0, 0), "07.05.2002"},
        Case{"german_one_second_after_midnight", "de_DE.UTF-8", utc(2002, 5, 6, 22, 0, 1),
             "07.05.2002 00:00:01"},
        Case{"c_gives_german_form", "C", utc(2002, 5, 7, 12, 5, 9), "07.05.2002 14:05:09"},
        Case{"c_midnight", "C", utc(2002, 5, 6, 22, 0, 0), "07.05.2002"},
        Case{"posix_gives_german_form", "POSIX", utc(2002, 5, 7, 12, 5, 9), "07.05.2002 14:05:09"},
        Case{"c_utf8_gives_german_form", "C.UTF-8", utc(2002, 5, 7, 12, 5, 9), "07.05.2002 14:05:09"},
        Case{"missing_locale_gives_german_form", "xx_YY.UTF-8", utc(2002, 5, 7, 12, 5, 9),
             "07.05.2002 14:05:09"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RegionalTextGlobalLocale, DoesNotDependOnSetlocale) {
    const EnvScope zone("TZ", "Europe/Berlin");
    const EnvScope all("LC_ALL", nullptr);
    const EnvScope time("LC_TIME", "de_DE.UTF-8");
    const auto format = makeNativeRegionalFormat();
    // The formatter is made while LC_TIME asks for German. Switching the process's global LC_TIME
    // to C afterwards must not change its text.
    const std::string before = format->dateTimeText(utc(2002, 5, 7, 12, 5, 9));
    ::setlocale(LC_TIME, "C");  // the program's global locale plays no part
    EXPECT_EQ(format->dateTimeText(utc(2002, 5, 7, 12, 5, 9)), before);
}

TEST(Clock, NowIsThePresentLocalTime) {
    const EnvScope zone("TZ", "Europe/Berlin");
    const auto fields = [](std::time_t t) {
        std::tm tm{};
        ::localtime_r(&t, &tm);
        // tm_year counts from 1900 and tm_mon from 0, so both are shifted to match LocalDateTime's
        // fields.
        return std::tuple(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    };
    const auto before = fields(std::time(nullptr));
    const LocalDateTime now = makeNativeClock()->now();
    const auto after = fields(std::time(nullptr));
    const auto got = std::tuple(now.year, now.month, now.day, now.hour, now.minute, now.second);
    // Tuples compare field by field from year down to second, so the bounds hold even when a
    // second, minute or day rolls over between the two readings.
    EXPECT_LE(before, got);
    EXPECT_LE(got, after);
}

}  // namespace
}  // namespace tolvane::platform
