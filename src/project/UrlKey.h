#pragma once

#include <string>
#include <string_view>

// The form under which two URL texts count as the same link: scheme and host in lower case, the
// rest as written, since paths on most servers are case-sensitive ("A.html" is not "a.html").
std::string UrlKey(std::string_view url);
