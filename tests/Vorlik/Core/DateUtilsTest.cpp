/*
 * Checks the day count from a written date to a moment against Python's datetime, then with text
 * that is no date, then against the clock. The comparison sends one list of dates and one of
 * moments to a python3 script and walks the printed numbers in the order the script made them. A
 * UtcZone object opens the tests that need exact numbers, because the time zone would shift them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "Vorlik/Core/DateUtils.h"
#include "Vorlik/Core/vCString.h"
#include "support/Oracles.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ShellCommands.h"

namespace {

// Runs the time-zone-sensitive code in UTC, where local standard time has a
// fixed meaning that Python's datetime can reproduce.
class UtcZone {
public:
    // The member is built before this body runs, so TZ already says UTC when tzset reads it.
    UtcZone() { tzset(); }
    ~UtcZone()
    {
        // Restored by hand, because the member's own destructor runs after this body and tzset
        // would still see UTC.
        m_zone.Restore();
        tzset();
    }

private:
    ScopedEnvironmentVariable m_zone { "TZ", "UTC" };
};

// Python's answer: days from noon UTC of each date to each moment, rounded
// half away from zero, moment by moment. Empty when python3 is missing.
std::vector<long> PythonDays(const std::vector<std::string>& dates, const std::vector<time_t>& nows)
{
    std::string script = "import datetime, math, sys\n"
                         "utc = datetime.timezone.utc\n"
                         "count = int(sys.argv[1])\n"
                         "for stamp in sys.argv[2:2 + count]:\n"
                         "    now = datetime.datetime.fromtimestamp(int(stamp), utc)\n"
                         "    for text in sys.argv[2 + count:]:\n"
                         "        d = datetime.datetime.strptime(text, '%b %d %Y').replace(hour=12, tzinfo=utc)\n"
                         "        days = (now - d).total_seconds() / 86400\n"
                         "        print(int(math.copysign(math.floor(abs(days) + 0.5), days)))\n";
    // The count goes first so that the script can tell where the moments end and the dates begin.
    std::vector<std::string> arguments { std::to_string(nows.size()) };
    for (time_t now : nows)
        arguments.push_back(std::to_string(static_cast<long long>(now)));
    arguments.insert(arguments.end(), dates.begin(), dates.end());
    std::istringstream output(RunPythonCode(script, arguments));
    std::vector<long> days;
    long value;
    // Reading stops at the first thing that is no number, so a failed script gives a short list,
    // which the caller's size check catches.
    while (output >> value)
        days.push_back(value);
    return days;
}

}

TEST(DateUtils, DaysSinceDateAgreeWithPythonDatetime)
{
    UtcZone utc;
    const std::vector<std::string> dates = {
        "Jan  1 1970", "Dec 31 1969", "Feb 29 2000", "Mar  1 2000", "Feb 28 1900", "Mar  1 1900",
        "Jul  4 1776", "Dec 14 2026", "Dec 13 2026", "Dec 15 2026", "Oct  9 2011", "Jun 30 2199",
        "Nov 11 1918", "Sep 17 2025", "Apr 30 2026", "Aug  1 2038", "May 20 1999",
    };
    // Noon, midnight and a moment just before midnight: the rounding of half
    // days differs between them.
    const std::vector<time_t> nows = { 1797249600, 1797206400, 1797292799, time(nullptr) };
    SKIP_IF_MISSING(MissingPython());
    std::vector<long> expected = PythonDays(dates, nows);
    ASSERT_EQ(expected.size(), dates.size() * nows.size());
    for (size_t n = 0; n < nows.size(); ++n) {
        for (size_t i = 0; i < dates.size(); ++i) {
            // The script prints every date for one moment before it takes the next, so with 17
            // dates the answer for moment 1 and date 2 is number 1 * 17 + 2 = 19.
            EXPECT_EQ(GetDaysSinceDate(vCString(dates[i].c_str()), nows[n]), expected[n * dates.size() + i])
                << dates[i] << " at " << nows[n];
        }
    }
}

TEST(DateUtils, TextThatIsNotADateGivesZero)
{
    UtcZone utc;
    const time_t now = 1797249600;
    for (const char* text : { "", "Dec 14 202", "Foo 14 2026", "dec 14 2026", "DEC 14 2026" })
        EXPECT_EQ(GetDaysSinceDate(vCString(text), now), 0) << text;
    // A well-formed date 365 days back must not give zero, or a function that returned nothing
    // else would pass.
    EXPECT_NE(GetDaysSinceDate(vCString("Dec 14 2025"), now), 0);
}

TEST(DateUtils, TodayIsZeroOrOneDayAway)
{
    time_t now = time(nullptr);
    char text[32];
    // %e pads a one-digit day with a space, the form "Jan  1 1970" has above.
    strftime(text, sizeof text, "%b %e %Y", localtime(&now));
    i32 days = GetDaysSinceDate(vCString(text));
    EXPECT_GE(days, -1);
    EXPECT_LE(days, 1);
}
