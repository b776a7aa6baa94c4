#pragma once

#include <string>

// The file name a Content-Disposition header value suggests (filename*= or filename=), with
// quotes, any directory part and characters unfit for a file name removed; empty when there
// is none or nothing usable is left.
std::string ContentDispositionName(const std::string& headerValue);
