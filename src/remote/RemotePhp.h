#pragma once

#include <chrono>
#include <stop_token>
#include <string>

#include "remote/RemoteLimits.h"

namespace remote {

// Runs a PHP page of a theme with a PHP interpreter (php-cgi), without a shell, the page's path
// its one argument. What the page shows comes as data: `data` (see PhpData.h) goes to a
// temporary file readable by the user only, named by the environment variable MORVEX_DATA and
// removed afterwards. The answer is what it printed, without the CGI header block (up to the
// first empty line), at most kMaxPhpOutput bytes; it is stopped after `timeout` or when `stop`
// is requested. Throws std::system_error when it cannot be run.
std::string RunPhp(const std::string& interpreter, const std::string& page, const std::string& data,
                   std::stop_token stop, std::chrono::milliseconds timeout = kPhpTime);

// What follows the header block of CGI output; all of it when there is no empty line.
std::string CgiBody(const std::string& output);

}  // namespace remote
