#pragma once

#include <cstdio>
#include <string>

// morvex --set-remote-password: one line from `in` (not echoed on a terminal) becomes the remote
// administration's password, scrambled into the home's options.xml. The caller holds the
// home's instance lock. Returns the exit status; the reason of a refusal goes to stderr.
int SetRemotePassword(const std::string& home, std::FILE* in);
