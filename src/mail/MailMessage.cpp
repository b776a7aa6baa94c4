/*
 * Reads mail messages given as lines without line ends. The header block is unfolded and searched
 * by name, and the constructor takes From and Subject apart. TextLines walks the MIME structure to
 * find the first text/plain part. FirstText recurses through message/rfc822 and multipart bodies,
 * each level splitting headers from body at the first empty line. DecodeText then undoes the
 * transfer encoding, the charset and format=flowed of the part it finds.
 */
#include "mail/MailMessage.h"

#include "core/DateTime.h"
#include "core/StrUtils.h"
#include "core/TextLines.h"
#include "mail/MailDate.h"
#include "mail/MimeText.h"
#include "net/Base64.h"

namespace {

// MIME parts nest: a message may hold a message; deeper nesting is not looked into.
constexpr int kMaxPartDepth = 8;

std::vector<std::string> Unfold(const std::vector<std::string>& lines, size_t& end) {
  std::vector<std::string> headers;
  // end stops at the empty line that closes the headers, or at lines.size() when there is none. A
  // continuation line is appended with its leading blank, and one before any header starts a
  // header of its own.
  for (end = 0; end < lines.size() && !lines[end].empty(); ++end) {
    const std::string& line = lines[end];
    if ((line[0] == ' ' || line[0] == '\t') && !headers.empty()) {
      headers.back() += line;
    } else {
      headers.push_back(line);
    }
  }
  return headers;
}

std::string FindHeader(const std::vector<std::string>& headers, std::string_view name) {
  // The first header of that name wins; lines without a colon are passed over.
  for (const std::string& line : headers) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos && EqualsNoCase(Trim(line.substr(0, colon)), name))
      return Trim(line.substr(colon + 1));
  }
  return {};
}

// A parameter of a header value ("boundary", "charset"), quotes removed; empty when missing.
std::string Parameter(const std::string& value, std::string_view name) {
  size_t pos = 0;
  while ((pos = value.find(';', pos)) != std::string::npos) {
    ++pos;
    const size_t equals = value.find('=', pos);
    if (equals == std::string::npos) break;
    // For text/plain; charset="utf-8"; format=flowed the search steps from each ';' to the next
    // '=', so charset gives utf-8 without quotes and format gives flowed.
    if (!EqualsNoCase(Trim(value.substr(pos, equals - pos)), name)) continue;
    std::string text = Trim(value.substr(equals + 1));
    if (!text.empty() && text[0] == '"') {
      const size_t close = text.find('"', 1);
      return text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return Trim(text.substr(0, text.find(';')));
  }
  return {};
}

std::string MediaType(const std::string& contentType) {
  return LowerCase(Trim(contentType.substr(0, contentType.find(';'))));
}

// RFC 3676: a line ending in a blank goes on in the next one; with DelSp that blank goes too.
std::vector<std::string> Unflow(const std::vector<std::string>& lines, bool delSp) {
  std::vector<std::string> out;
  bool continuing = false;
  for (std::string line : lines) {
    if (!line.empty() && line[0] == ' ') line.erase(0, 1);  // space-stuffing
    // The unstuffed signature separator "-- " keeps its blank without joining the next line.
    const bool soft = !line.empty() && line.back() == ' ' && line != "-- ";
    if (soft && delSp) line.pop_back();
    // Example: "Hello " then "world" gives "Hello world", or "Helloworld" with DelSp; a soft last
    // line has nothing to join.
    if (continuing) {
      out.back() += line;
    } else {
      out.push_back(line);
    }
    continuing = soft;
  }
  return out;
}

std::vector<std::string> DecodeText(const std::vector<std::string>& headers,
                                    const std::vector<std::string>& body) {
  const std::string type = FindHeader(headers, "Content-Type");
  const std::string encoding = LowerCase(FindHeader(headers, "Content-Transfer-Encoding"));
  std::string joined;
  // The body is rejoined with line breaks so quoted-printable soft breaks and base64 spread over
  // lines decode as one text; other encodings pass through unchanged.
  for (const std::string& line : body) joined += line + "\n";
  if (encoding == "quoted-printable") {
    joined = DecodeQuotedPrintable(joined);
  } else if (encoding == "base64") {
    joined = Base64Decode(joined);
  }
  // The charset is applied only after decoding, since it describes the decoded bytes.
  std::vector<std::string> lines = SplitTextLines(ToUtf8(joined, Parameter(type, "charset")));
  if (EqualsNoCase(Parameter(type, "format"), "flowed"))
    lines = Unflow(lines, EqualsNoCase(Parameter(type, "delsp"), "yes"));
  return lines;
}

bool FirstText(const std::vector<std::string>& lines, int depth, std::vector<std::string>& out) {
  size_t end = 0;
  const std::vector<std::string> headers = Unfold(lines, end);
  // The body starts after the empty line; without one, end + 1 would run past the end, so it is
  // clamped and the body is empty.
  const std::vector<std::string> body(
      lines.begin() + static_cast<std::ptrdiff_t>(std::min(end + 1, lines.size())), lines.end());
  const std::string type = FindHeader(headers, "Content-Type");
  const std::string media = MediaType(type);
  // A part without Content-Type is taken as plain text, the MIME default.
  if (media.empty() || media == "text/plain") {
    out = DecodeText(headers, body);
    return true;
  }
  if (depth >= kMaxPartDepth) return false;
  if (media == "message/rfc822") return FirstText(body, depth + 1, out);
  const std::string boundary = Parameter(type, "boundary");
  if (media.rfind("multipart/", 0) != 0 || boundary.empty()) return false;
  const std::string delimiter = "--" + boundary;
  std::vector<std::string> part;
  bool inPart = false;
  for (const std::string& line : body) {
    if (line.rfind(delimiter, 0) == 0) {
      // A part is examined only when the next delimiter closes it; out is written only by a
      // successful DecodeText, so a part without text leaves it untouched.
      if (inPart && FirstText(part, depth + 1, out)) return true;
      // The closing delimiter "--boundary--" ends the search; lines before the first delimiter are
      // skipped, and a part still open when the lines run out is never examined.
      if (line.compare(delimiter.size(), 2, "--") == 0) return false;
      part.clear();
      inPart = true;
    } else if (inPart) {
      part.push_back(line);
    }
  }
  return false;
}

}  // namespace

TMailMessage::TMailMessage(const std::vector<std::string>& headerLines) {
  size_t end = 0;
  headers_ = Unfold(headerLines, end);
  subject_ = DecodeHeaderWords(Header("Subject"));
  std::string from = Header("From");
  // The last "<" and the ">" after it give the address; without both, any text from "(" on is cut
  // off as a comment.
  const size_t open = from.rfind('<');
  const size_t close = open == std::string::npos ? open : from.find('>', open);
  if (close != std::string::npos) {
    sender_ = Trim(from.substr(open + 1, close - open - 1));
  } else {
    const size_t comment = from.find('(');
    sender_ = Trim(from.substr(0, comment));
  }
}

std::string TMailMessage::Header(std::string_view name) const {
  return FindHeader(headers_, name);
}

bool TMailMessage::Date(double& value) const {
  time_t moment = 0;
  if (!ParseMailDate(Header("Date"), moment)) return false;
  // The parsed Greenwich moment is converted to the date-time value the caller compares.
  value = FromTimeT(moment);
  return true;
}

std::vector<std::string> TMailMessage::TextLines(const std::vector<std::string>& messageLines) {
  std::vector<std::string> out;
  // The return value is not needed: out stays empty when no text/plain part is found.
  FirstText(messageLines, 0, out);
  return out;
}
