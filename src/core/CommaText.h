#pragma once

#include <string>
#include <string_view>
#include <vector>

// Lists written as comma text: entries separated by commas, blanks or line breaks; an entry in
// double quotes may hold any of them, a doubled quote inside standing for one. A quote left
// open takes the rest of the text. Two commas in a row hold an empty entry between them, and a
// comma at the very end one after it.
std::vector<std::string> ReadCommaText(std::string_view text);
