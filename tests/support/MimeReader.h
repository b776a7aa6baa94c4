#pragma once

#include <map>
#include <string>
#include <vector>

// A MIME message as a reader sees it, for checking written MHTML files. Header names are in
// lower case; a header's parameters are split off its value.
struct MimeHeader {
  std::string value;                          // before the first ";"
  std::map<std::string, std::string> params;  // names in lower case, quotes removed
};

struct MimePart {
  std::map<std::string, MimeHeader> headers;
  std::string encoded;  // the body as written
  std::string body;     // decoded by its Content-Transfer-Encoding
};

struct MimeMessage {
  std::map<std::string, MimeHeader> headers;
  std::vector<MimePart> parts;
};

// Reads a multipart message strictly: every line ends with CR LF and holds at most 998 7-bit
// characters, the boundary is the Content-Type's, each part is closed, encodings are base64,
// quoted-printable, 7bit or 8bit and decode without fault. Throws std::runtime_error naming the
// first fault.
MimeMessage ReadMultipart(const std::string& text);

// RFC 3986 section 5.2 resolution of `link` against the absolute URL `base`.
std::string ResolveUrl(const std::string& base, const std::string& link);
