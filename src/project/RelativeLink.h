#pragma once

#include <string>

// The link from the saved file `page` to the saved file `target`, as a browser reads it: built
// from whole path segments (letter case counts, "ab/" is no sibling of "a/"), each segment
// percent-encoded where "%", "#", "?" or a blank would change what it names.
std::string RelativeLink(const std::string& page, const std::string& target);
