#pragma once

#include <string_view>
#include <vector>

// The URLs of a srcset attribute, split the way browsers split them: a URL ends at white space
// (trailing commas dropped), its descriptors run to the next comma outside parentheses.
std::vector<std::string_view> SrcsetUrls(std::string_view text);
