#pragma once

#include <string_view>

// The last check before a client writes a request line, command or header value: one that holds
// CR or LF would carry lines of someone else's into the conversation. Throws EHopelessError
// naming `what` (never the text, which may hold a password), so nothing of it is sent.
void RequireOneLine(std::string_view text, std::string_view what);
// The same for a command line, named by its first word ("RETR").
void RequireOneCommand(std::string_view line);
