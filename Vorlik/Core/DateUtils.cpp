/*
 * Reads month, day and year from fixed columns of the text, builds a local time from them and
 * compares it with the given moment. Only the length and the month name are checked here; mktime
 * normalises a day outside its month.
 */
#include "Vorlik/Core/DateUtils.h"

#include <cmath>

#include "Vorlik/Core/vCString.h"

namespace {

const char kMonths[12][4] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

i32 MonthOf(const u16* text)
{
    for (i32 m = 0; m < 12; ++m) {
        if (text[0] == u16(kMonths[m][0]) && text[1] == u16(kMonths[m][1]) && text[2] == u16(kMonths[m][2]))
            return m;
    }
    return -1;
}

// A whole number from a fixed field: leading blanks, an optional sign, then
// digits up to the first other character.
i32 ReadNumber(const u16* text, i32 width)
{
    i32 i = 0;
    while (i < width && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < width && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    i32 value = 0;
    for (; i < width && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

}

i32 GetDaysSinceDate(const vCString& date)
{
    return GetDaysSinceDate(date, time(nullptr));
}

i32 GetDaysSinceDate(const vCString& date, time_t now)
{
    if (date.length < 11 || !date.chars)
        return 0;
    i32 month = MonthOf(date.chars);
    if (month < 0)
        return 0;
    struct tm when = {};
    // The field is two wide and leading blanks are skipped, so a day written as a blank and a 5
    // reads as 5.
    when.tm_mday = ReadNumber(date.chars + 4, 2);
    when.tm_mon = month;
    when.tm_year = ReadNumber(date.chars + 7, 4) - 1900;
    when.tm_hour = 12;
    when.tm_isdst = 0;
    time_t then = mktime(&when);
    if (then == time_t(-1))
        return 0;
    // A moment 20 hours after that noon is 0.83 days and rounds to 1; 8 hours before it is -0.33
    // and rounds to 0.
    f64 days = difftime(now, then) / 60.0 / 60.0 / 24.0;
    return i32(std::round(days));
}
