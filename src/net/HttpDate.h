#pragma once

#include <ctime>
#include <string_view>

// HTTP dates in the three forms of RFC 2616, 3.3.1 (RFC 1123, RFC 850, asctime), read as GMT.
// False when the text is none of them.
bool ParseHttpDate(std::string_view text, time_t& result);
