#pragma once

#include <chrono>
#include <stop_token>
#include <string>

#include "remote/RemoteLimits.h"

namespace remote {

// Passes an expanded page through a PHP interpreter (php-cgi): the page goes to a temporary
// file readable by the user only, removed afterwards; the program runs without a shell with
// that path as its one argument. The answer is what it printed, without the CGI header block
// (up to the first empty line), at most kMaxPhpOutput bytes; it is stopped after `timeout` or
// when `stop` is requested. Throws std::system_error when it cannot be run.
std::string RunPhp(const std::string& interpreter, const std::string& page, std::stop_token stop,
                   std::chrono::milliseconds timeout = kPhpTime);

// What follows the header block of CGI output; all of it when there is no empty line.
std::string CgiBody(const std::string& output);

}  // namespace remote
