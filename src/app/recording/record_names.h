// The names of a recording's files: a day's file from the date fields of a pattern
// ("keller-%Y-%m-%d.csv", strftime's), so that a recording left running starts a file a day.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/clock_time.h"

namespace app {

// Whether `pattern` names a file per day: it holds a '%' field.
bool isDayPattern(std::string_view pattern);

// Checks that every field of `pattern` is one of the date's (%Y %y %C %G %g %m %d %e %j %F %D
// %a %A %b %B %h %u %w %U %W %V, and %% for a '%'): a field of the time of day would name a file
// the recorder never changes to. False with `error` naming the field.
bool checkDayPattern(std::string_view pattern, std::string& error);

// Writes the name of the file for `date` into `out` (room for `capacity` bytes with its NUL);
// its length, or 0 when it does not fit. Allocates nothing.
std::size_t dayFileName(const char* pattern, const platform::CalendarDate& date, char* out,
                        std::size_t capacity);
// The same as a string.
std::string dayFileName(const std::string& pattern, const platform::CalendarDate& date);

}  // namespace app
