#pragma once

#include <string>

// A spam rule the checker may use: one made of "*" wildcards alone (or of nothing) would delete
// every mail.
bool UsableSpamRule(const std::string& rule);
