#pragma once

#include <cstdio>
#include <string>

// morvex --set-remote-password: one line from `in` (not echoed on a terminal) becomes the remote
// administration's password and switches that server on. When a Morvex runs with the home
// (`running`), it is handed the password and saves its options itself; otherwise the caller
// holds the home's instance lock and the password is scrambled into the home's options.xml.
// Prints the address to open. Returns the exit status; the reason of a refusal goes to stderr.
int SetRemotePassword(const std::string& home, std::FILE* in, bool running);
