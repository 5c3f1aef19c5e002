#pragma once

#include <ctime>

#include "Vorlik/Core/Types.h"

class vCString;

// The age in whole days of a date written as a compiler's build date
// ("Mmm dd yyyy"): from noon of that day, local standard time, to now,
// rounded to the nearest day with halves away from zero; negative for dates
// in the future. 0 for text shorter than 11 characters or without an English
// three-letter month name at its start.
i32 GetDaysSinceDate(const vCString& date);
// The same against a given moment instead of the current time.
i32 GetDaysSinceDate(const vCString& date, time_t now);
