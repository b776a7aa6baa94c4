#pragma once

#include <string>

// The text with the password of every URL in it ("scheme://user:password@host") replaced by
// "***", the user kept: what the log, the terminal, the remote pages and the window show.
// A password may hold an unescaped "/", "@" or ":" as typed; where readings of a URL differ,
// the longer password is masked, so more is hidden rather than less.
std::string MaskUrlPasswords(const std::string& text);
