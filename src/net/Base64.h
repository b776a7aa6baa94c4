#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Base64 with the standard alphabet and "=" padding (RFC 4648), for HTTP Basic authentication
// and MHTML parts.
std::string Base64Encode(std::string_view data);
// MIME bodies: the encoding cut into lines of lineLength characters joined by CRLF.
std::string Base64EncodeLines(std::string_view data, size_t lineLength = 76);
// Tolerant: skips line breaks and any other character outside the alphabet, stops at "=".
std::string Base64Decode(std::string_view text);
