#pragma once

#include <string>

// The APOP digest of RFC 1939: MD5 of the greeting's time stamp and the password, in lower-case
// hexadecimal. Throws ENetError "Server do not support APOP (no timestamp)" when the greeting
// has no "<...>".
std::string ApopDigest(const std::string& greeting, const std::string& password);
