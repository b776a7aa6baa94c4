#pragma once

#include <ctime>
#include <string_view>

// A mail's "Date:" (RFC 5322, 3.3, with the obsolete forms of 4.3: two-digit years, zone names,
// comments): the moment it names. False when the text is not a date.
bool ParseMailDate(std::string_view text, time_t& result);
