#pragma once

#include <string>
#include <vector>

// A string list as one text: items separated by commas; an item holding a blank, a comma or a
// double quote is enclosed in double quotes with inner quotes doubled.
std::string ToCommaText(const std::vector<std::string>& items);
std::vector<std::string> FromCommaText(const std::string& text);
