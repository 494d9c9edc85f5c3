#include "platform/locale/date_components_formatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/pinned_locale.h"

namespace vigilix::platform {
namespace {

constexpr double kMinute = 60, kHour = 3600, kDay = 86400;

// Each row writes one span on a fresh formatter, in the pinned en_US calendar unless it names
// a locale; "<none>" is a span that cannot be written.
TEST(DateComponentsFormatterTest, SpansFollowTheUnitsTheStyleAndTheLocale) {
  testing::PinnedLocale pin("en_US", "America/New_York");
  constexpr auto kDaysToMinutes = CalendarUnit::day | CalendarUnit::hour | CalendarUnit::minute;
  constexpr auto kDaysToSeconds = kDaysToMinutes | CalendarUnit::second;
  constexpr auto kHoursAndMinutes = CalendarUnit::hour | CalendarUnit::minute;
  using enum UnitsStyle;
  struct Row {
    const char* name;
    double seconds;
    std::string expected;
    int maximumUnitCount = 2;  // 0: no limit
    CalendarUnit units = kDaysToSeconds;
    UnitsStyle style = full;
    const char* locale = nullptr;
    bool remaining = false;
  };
  const Row rows[] = {
      {"full style spells units out", 2 * kHour + 5 * kMinute, "2 hours, 5 minutes"},
      {"a day and an hour", kDay + kHour, "1 day, 1 hour"},
      {"one second", 1, "1 second"},
      {"seconds", 45, "45 seconds"},
      {"seconds below the last unit shown are cut", 2 * kHour + 5 * kMinute + 59,
       "2 hours, 5 minutes"},
      {"a fraction is cut", 59.99, "59 seconds"},
      {"minutes below the last unit shown are cut", 3 * kDay + 23 * kHour + 59 * kMinute,
       "3 days, 23 hours"},
      // The window starts at the first non-zero unit and is two units wide.
      {"a zero unit in the window is left out", kHour + 1, "1 hour"},
      {"a zero unit at the window's end", kDay + 5 * kMinute, "1 day"},
      {"minutes and seconds", 5 * kMinute + 1, "5 minutes, 1 second"},
      {"no limit: zero units among the shown ones left out", kDay + 5 * kMinute + 1,
       "1 day, 5 minutes, 1 second", 0},
      {"zero reads as the smallest unit", 0, "0 seconds"},
      {"under a second", 0.4, "0 seconds"},
      {"zero of the smallest allowed unit", 45, "0 minutes", 2, kDaysToMinutes},
      {"seconds below the smallest allowed unit", kHour + 45, "1 hour", 2, kDaysToMinutes},
      {"hours carry the days", 2 * kDay + 30 * kMinute, "48 hours, 30 minutes", 2,
       kHoursAndMinutes},
      {"seconds carry the minutes", 2 * kMinute + 5, "125 seconds", 2, CalendarUnit::second},
      {"short words", 2 * kHour + 5 * kMinute, "2 hr, 5 min", 2, kDaysToSeconds, shortStyle},
      {"short seconds", 45, "45 sec", 2, kDaysToSeconds, shortStyle},
      {"abbreviations", 2 * kHour + 5 * kMinute, "2h 5m", 2, kDaysToSeconds, abbreviated},
      {"British short words", 2 * kHour + 5 * kMinute, "2 hrs, 5 mins", 2, kDaysToSeconds,
       shortStyle, "en_GB"},
      {"German words", 2 * kHour + kMinute, "2 Stunden, 1 Minute", 2, kDaysToSeconds, full,
       "de_DE"},
      // Large amounts group their digits and several units join as each locale writes them.
      {"thousands grouped", 1234 * kHour, "1,234 hours", 0, CalendarUnit::hour, full, "en_US"},
      {"POSIX groups nothing", 1234 * kHour, "1234 hours", 0, CalendarUnit::hour, full,
       "en_US_POSIX"},
      {"four digits grouped though the locale's rule would not", 1234 * kHour, "1.234 horas", 0,
       CalendarUnit::hour, full, "es_ES"},
      {"narrow list joins with spaces", 1234 * kDay + 5 * kHour, "1,234d 5h", 0, kDaysToMinutes,
       abbreviated, "en_US"},
      {"short words and list", 12345 * kHour + 5 * kMinute, "12.345 Std., 5 Min.", 0,
       kHoursAndMinutes, shortStyle, "de_DE"},
      {"last unit joined by the locale's conjunction", 3 * kDay + kHour + 5 * kMinute,
       "3\u00a0jours, 1\u00a0heure et 5 minutes", 0, kDaysToMinutes, full, "fr_FR"},
      {"the remaining phrase follows the units", 30 * kMinute, "30 min remaining", 2,
       kDaysToSeconds, shortStyle, nullptr, true},
      {"a negative span carries the sign once", -(kHour + 5 * kMinute), "-1 hour, 5 minutes"},
      {"a negative fraction", -0.5, "0 seconds"},
      {"not a number", NAN, "<none>"},
      {"infinite", std::numeric_limits<double>::infinity(), "<none>"},
      {"too large", 1e300, "<none>"},
      {"no allowed unit it can use", 60, "<none>", 2, CalendarUnit::year | CalendarUnit::month},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DateComponentsFormatter formatter;
    formatter.setMaximumUnitCount(row.maximumUnitCount);
    formatter.setAllowedUnits(row.units);
    formatter.setUnitsStyle(row.style);
    formatter.setIncludesTimeRemainingPhrase(row.remaining);
    if (row.locale) formatter.setCalendar(Calendar(TimeZone::utc(), Locale(row.locale)));
    EXPECT_EQ(formatter.stringFromTimeInterval(row.seconds).value_or("<none>"), row.expected);
  }
}

}  // namespace
}  // namespace vigilix::platform
