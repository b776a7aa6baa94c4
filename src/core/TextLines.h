#pragma once

#include <string>
#include <string_view>
#include <vector>

// The lines of a text with LF or CR LF line ends, without them; empty lines kept, none after a
// final line end.
std::vector<std::string> SplitTextLines(std::string_view text);
