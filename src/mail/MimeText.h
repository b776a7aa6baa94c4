#pragma once

#include <string>
#include <string_view>

// The MIME encodings a mail's headers and text use, decoded as a mail reader does.

// Quoted-printable (RFC 2045, 6.7) of whole text: "=" at a line's end joins it to the next, "=XX"
// is a byte; malformed escapes stay as they are.
std::string DecodeQuotedPrintable(std::string_view text);
// A header's text with its RFC 2047 encoded words ("=?charset?B|Q?...?=") decoded, blanks
// between two encoded words dropped. UTF-8, US-ASCII and ISO-8859-1 (Latin-1, Windows-1252 read as
// Latin-1) come out as UTF-8; other charsets as their bytes.
std::string DecodeHeaderWords(std::string_view text);
// Bytes of the charset as UTF-8 (Latin-1 converted, others kept).
std::string ToUtf8(std::string_view bytes, std::string_view charset);
