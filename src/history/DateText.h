#pragma once

#include <string>

// The stored text form of date-time values: "YYYY-MM-DD hh:mm:ss", local time, to the second.
// Fixed and locale-free, so stored files read the same on every machine.
std::string DateTimeToText(double value);
// False when the text is not exactly that form or names a date or time that does not exist.
bool TextToDateTime(const std::string& text, double& value);
