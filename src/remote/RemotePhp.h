#pragma once

#include <stop_token>
#include <string>

namespace remote {

// Passes an expanded page through a PHP interpreter (php-cgi): the page goes to a temporary
// file readable by the user only, removed afterwards; the program runs without a shell with
// that path as its one argument. The answer is what it printed, without the CGI header block
// (up to the first empty line), at most kMaxPhpOutput bytes; it is stopped after kPhpTime or
// when `stop` is requested. Throws std::system_error when it cannot be run.
std::string RunPhp(const std::string& interpreter, const std::string& page, std::stop_token stop);

// What follows the header block of CGI output; all of it when there is no empty line.
std::string CgiBody(const std::string& output);

}  // namespace remote
