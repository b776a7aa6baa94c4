#pragma once

#include <string_view>

// The pieces the date parsers of server replies share.

// 1 to 12 for a month name or its first three letters (any case); 0 for anything else.
int MonthNumber(std::string_view name);
// One to four decimal digits and nothing else.
bool SmallNumber(std::string_view text, int& value);
