#pragma once

#include <string>

// The HTML page that list exports (downloads, captured links and addresses) fill in: the title
// and the body go in as given, so the caller escapes what needs it.
std::string FillDownloadsTemplate(const std::string& title, const std::string& body);
