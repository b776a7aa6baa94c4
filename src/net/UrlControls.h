#pragma once

#include <string>
#include <string_view>

// Control characters (0x00-0x1F, 0x7F) in URLs. A URL travels as part of one line (a request
// line, a command, a header): a line break in it would end that line and start one of the
// sender's choosing. Every URL that enters the program goes through one of these.

bool HasControlChar(std::string_view text);
// Each control character as %XX: for URLs a page or a server hands over (links, Location),
// where the escaped byte still names the same resource and nothing else.
std::string EncodeControlChars(std::string_view url);
// Empty when the URL may be taken, else why not: for URLs a user or another program hands in,
// where a control character is a mistake or an attack and a guess would hide it.
std::string ControlCharRefusal(std::string_view url);
