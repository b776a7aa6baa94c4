#pragma once

#include <string>
#include <string_view>

#include "remote/PageTemplate.h"

namespace remote {

// What a PHP page of a theme is given to show: one JSON object holding every plain value of
// the templates under its tag name (as text) and each table (DOWNLOADS_TABLE, PROJECTS_TABLE,
// HISTORY_TABLE, the latter two the 50 newest) as a list of rows, each an object of its row
// variables. Values are data: the page reads them, they never become PHP source.
std::string PhpData(TTemplateData& data);

// The text as a JSON string; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

}  // namespace remote
