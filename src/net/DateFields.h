#pragma once

#include <ctime>
#include <string_view>

// The pieces the date parsers of server replies share.

// 1 to 12 for a month name or its first three letters (any case); 0 for anything else.
int MonthNumber(std::string_view name);
// One to four decimal digits and nothing else.
bool SmallNumber(std::string_view text, int& value);
// The moment of a Greenwich date and time; false when a field is out of range.
bool GreenwichTime(int year, int month, int day, int hour, int minute, int second, time_t& result);
