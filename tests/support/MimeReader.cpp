/*
 * Reads MIME multipart text strictly. Lines splits it on CR LF and rejects long or non-7-bit
 * lines. ParseHeaders joins folded lines and hands each header to ParseHeader, which splits it
 * into a value and lowercased parameters. ReadMultipart walks the boundary delimiters and decodes
 * each part by its encoding. Every fault ends in Fault as a std::runtime_error, and ResolveUrl
 * merges relative links into absolute ones.
 */
#include "support/MimeReader.h"

#include <cctype>
#include <stdexcept>

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // Text made only of blanks and tabs gives an empty string.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

[[noreturn]] void Fault(const std::string& what) {
  throw std::runtime_error(what);
}

// Empty text gives no lines. Any byte of 128 or more, a CR, an LF or a NUL inside a line is a
// fault, as is a line longer than 998 characters.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) Fault("the last line lacks CR LF");
    std::string line = text.substr(start, end - start);
    if (line.size() > 998) Fault("a line of " + std::to_string(line.size()) + " characters");
    for (unsigned char c : line) {
      if (c >= 128 || c == '\r' || c == '\n' || c == 0) Fault("a raw byte in: " + line);
    }
    lines.push_back(std::move(line));
    start = end + 2;
  }
  return lines;
}

// Given " multipart/related; boundary=\"b1\"; type=text/html", the value is "multipart/related"
// and params holds boundary "b1" and type "text/html". Names are lowercased but values keep their
// case, a repeated name keeps the last value, and parsing stops at a segment without '='.
MimeHeader ParseHeader(const std::string& text) {
  MimeHeader header;
  size_t pos = text.find(';');
  header.value = Trimmed(text.substr(0, pos));
  while (pos != std::string::npos) {
    ++pos;
    const size_t equals = text.find('=', pos);
    if (equals == std::string::npos) break;
    const std::string name = Lower(Trimmed(text.substr(pos, equals - pos)));
    size_t at = equals + 1;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    std::string value;
    if (at < text.size() && text[at] == '"') {
      const size_t close = text.find('"', at + 1);
      if (close == std::string::npos) Fault("an unclosed quote in: " + text);
      value = text.substr(at + 1, close - at - 1);
      // After a quoted value the next ';' is searched from the closing quote, so a semicolon
      // inside the quotes does not split.
      pos = text.find(';', close);
    } else {
      pos = text.find(';', at);
      value = Trimmed(text.substr(at, pos == std::string::npos ? pos : pos - at));
    }
    header.params[name] = value;
  }
  return header;
}

// Header lines from `i` up to the empty line (consumed); folded lines joined.
std::map<std::string, MimeHeader> ParseHeaders(const std::vector<std::string>& lines, size_t& i) {
  std::vector<std::string> joined;
  for (; i < lines.size() && !lines[i].empty(); ++i) {
    if (lines[i][0] == ' ' || lines[i][0] == '\t') {
      if (joined.empty()) Fault("a folded first header line");
      joined.back() += " " + Trimmed(lines[i]);
    } else {
      joined.push_back(lines[i]);
    }
  }
  // Running out of lines before an empty line is a fault. On return, i points just past that empty
  // line.
  if (i == lines.size()) Fault("headers without the empty line after them");
  ++i;
  std::map<std::string, MimeHeader> headers;
  for (const std::string& line : joined) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) Fault("not a header: " + line);
    const std::string name = Lower(line.substr(0, colon));
    if (headers.count(name)) Fault("a repeated header: " + name);
    headers[name] = ParseHeader(line.substr(colon + 1));
  }
  return headers;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case is not allowed in what we write
}

// "=\r\n" is a soft line break and is removed; "=3D" becomes the byte 0x3D. Any other '=' needs
// two upper-case hex digits after it.
std::string DecodeQuoted(const std::string& encoded) {
  std::string out;
  for (size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c != '=') {
      out += c;
      continue;
    }
    if (encoded.compare(i, 3, "=\r\n") == 0) {
      i += 2;
      continue;
    }
    if (i + 2 >= encoded.size() || Hex(encoded[i + 1]) < 0 || Hex(encoded[i + 2]) < 0) {
      Fault("a bad quoted-printable escape");
    }
    out += static_cast<char>(Hex(encoded[i + 1]) * 16 + Hex(encoded[i + 2]));
    i += 2;
  }
  return out;
}

// Collects 6 bits per character and emits a byte whenever 8 are gathered. For "TWE=", T, W and E
// add 18 bits, giving "M" after 12 and "a" after 18, and the 2 bits left over are dropped. A
// letter after '=' or more than two '=' is a fault.
std::string DecodeBase64(const std::string& encoded) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  size_t padding = 0;
  for (char c : encoded) {
    if (c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const size_t value = kAlphabet.find(c);
    if (value == std::string::npos || padding > 0) Fault("a bad base64 body");
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  if (padding > 2) Fault("too much base64 padding");
  return out;
}

}  // namespace

MimeMessage ReadMultipart(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  size_t i = 0;
  MimeMessage message;
  message.headers = ParseHeaders(lines, i);
  // operator[] adds an empty header when there is none, so a missing Content-Type fails as "not
  // multipart".
  const MimeHeader& type = message.headers["content-type"];
  if (Lower(type.value).rfind("multipart/", 0) != 0) Fault("not multipart: " + type.value);
  const auto boundary = type.params.find("boundary");
  if (boundary == type.params.end() || boundary->second.empty()) Fault("no boundary");
  const std::string delimiter = "--" + boundary->second;
  // Skips the preamble up to the first delimiter, failing if the closing delimiter comes first.
  while (i < lines.size() && lines[i] != delimiter) {
    if (lines[i] == delimiter + "--") Fault("closed before any part");
    ++i;
  }
  bool closed = false;
  while (i < lines.size() && !closed) {
    ++i;  // the delimiter
    MimePart part;
    part.headers = ParseHeaders(lines, i);
    std::string body;
    for (; i < lines.size(); ++i) {
      if (lines[i] == delimiter || lines[i] == delimiter + "--") break;
      body += lines[i] + "\r\n";
    }
    if (i == lines.size()) Fault("a part is not closed");
    // The closing "--boundary--" ends the loop, and lines after it are ignored.
    closed = lines[i] == delimiter + "--";
    // The CR LF before a delimiter belongs to it.
    if (body.size() >= 2) body.erase(body.size() - 2);
    part.encoded = body;
    // A part without Content-Transfer-Encoding gets an empty value here and keeps its body
    // undecoded.
    const std::string encoding = Lower(part.headers["content-transfer-encoding"].value);
    if (encoding == "base64") {
      part.body = DecodeBase64(body);
    } else if (encoding == "quoted-printable") {
      part.body = DecodeQuoted(body);
    } else if (encoding.empty() || encoding == "7bit" || encoding == "8bit") {
      part.body = body;
    } else {
      Fault("an unknown encoding: " + encoding);
    }
    message.parts.push_back(std::move(part));
  }
  if (!closed) Fault("no closing delimiter");
  return message;
}

std::string ResolveUrl(const std::string& base, const std::string& link) {
  const size_t schemeEnd = base.find("://");
  if (schemeEnd == std::string::npos) Fault("not absolute: " + base);
  const std::string scheme = base.substr(0, schemeEnd);
  const size_t pathStart = base.find('/', schemeEnd + 3);
  const std::string authority = base.substr(0, pathStart);
  std::string basePath = pathStart == std::string::npos ? "/" : base.substr(pathStart);
  basePath = basePath.substr(0, basePath.find_first_of("?#"));
  std::string ref = link.substr(0, link.find('#'));
  // A link whose "://" comes before any '/' or '?' is absolute and is returned without its
  // fragment.
  if (ref.find("://") != std::string::npos && ref.find_first_of("/?") > ref.find("://")) {
    return ref;
  }
  if (ref.rfind("//", 0) == 0) return scheme + ":" + ref;
  std::string query;
  const size_t question = ref.find('?');
  if (question != std::string::npos) {
    query = ref.substr(question);
    ref.erase(question);
  }
  if (ref.empty()) return authority + basePath + query;
  // A relative link replaces the last segment of the base path: "../c.css" against "/a/b.html"
  // gives "/a/../c.css".
  std::string merged = ref[0] == '/' ? ref : basePath.substr(0, basePath.rfind('/') + 1) + ref;
  // Remove dot segments.
  std::vector<std::string> out;
  // Starting at 1 skips the leading slash that merged always has, and looping while start <= size
  // gives a trailing slash an empty last segment.
  size_t start = 1;
  while (start <= merged.size()) {
    size_t slash = merged.find('/', start);
    if (slash == std::string::npos) slash = merged.size();
    const std::string segment = merged.substr(start, slash - start);
    const bool last = slash == merged.size();
    if (segment == "..") {
      if (!out.empty()) out.pop_back();
      // A final "." or ".." keeps a trailing slash: "/a/b/.." pops "b" and pushes "", which gives
      // "/a/".
      if (last) out.push_back("");
    } else if (segment == ".") {
      if (last) out.push_back("");
    } else {
      out.push_back(segment);
    }
    start = slash + 1;
  }
  std::string path;
  for (const std::string& segment : out) path += "/" + segment;
  if (path.empty()) path = "/";
  return authority + path + query;
}
