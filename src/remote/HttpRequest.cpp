/*
 * Parses an HTTP/1.x request fed in pieces and gives lookups on the result. Feed appends bytes to
 * buffer_, and until the blank line ParseLines reads whole lines from scanned_ with size limits:
 * first the request line, then the header fields. HeadersDone then takes the body length from
 * Content-Length, and Feed completes once that many bytes follow the headers. Every error goes
 * through Fail, which records the status; after that Feed returns Failed for any data.
 */
#include "remote/HttpRequest.h"

#include <charconv>

#include "core/StrUtils.h"
#include "remote/RemoteLimits.h"

namespace remote {

namespace {

// RFC 9110 token characters: method and field names.
bool TokenChar(char c) {
  // ASCII letters and digits only, so bytes of 0x80 and above never count as token characters.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool Token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!TokenChar(c)) return false;
  }
  return true;
}

bool Control(char c) {
  auto u = static_cast<unsigned char>(c);
  // DEL counts as a control character along with everything below a blank.
  return u < 0x20 || u == 0x7F;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

const std::string* THttpRequest::Header(std::string_view name) const {
  for (const auto& [field, value] : Headers) {
    // The first field of that name, in any letter case.
    if (EqualsNoCase(field, name)) return &value;
  }
  return nullptr;
}

std::string THttpRequest::Path() const {
  // Path and Query split at the first '?': "/a?b?c" gives "/a" and "b?c".
  return Target.substr(0, Target.find('?'));
}

std::string THttpRequest::Query() const {
  size_t mark = Target.find('?');
  return mark == std::string::npos ? std::string() : Target.substr(mark + 1);
}

THttpRequestParser::TState THttpRequestParser::Fail(int status) {
  error_ = status;
  state_ = TState::Failed;
  // The buffer is dropped, so a failed parser keeps no data.
  buffer_.clear();
  return state_;
}

THttpRequestParser::TState THttpRequestParser::Feed(std::string_view data) {
  // After Complete or Failed, new data is ignored and the same state is returned.
  if (state_ != TState::NeedMore) return state_;
  buffer_.append(data);
  if (!headersDone_) {
    TState state = ParseLines();
    // The headers are still incomplete or failed: return before any body handling.
    if (state != TState::NeedMore || !headersDone_) return state;
  }
  // Once the headers are done, scanned_ marks the first body byte. Bytes past bodyLength_ are
  // discarded with the buffer.
  if (buffer_.size() - scanned_ < bodyLength_) return state_;
  request_.Body = buffer_.substr(scanned_, bodyLength_);
  buffer_.clear();
  state_ = TState::Complete;
  return state_;
}

THttpRequestParser::TState THttpRequestParser::ParseLines() {
  while (!headersDone_) {
    size_t end = buffer_.find('\n', scanned_);
    // `pending` counts the current line even before its newline arrives, so a line that keeps
    // growing fails at once with 414 or 431.
    size_t pending = (end == std::string::npos ? buffer_.size() : end) - scanned_;
    // The request line is measured from the buffer start, so blank lines before it count toward
    // kMaxRequestLine.
    if (!haveRequestLine_ && scanned_ + pending > kMaxRequestLine) return Fail(414);
    if (haveRequestLine_ && headerBytes_ + pending > kMaxHeaderBytes) return Fail(431);
    if (end == std::string::npos) return state_;
    std::string_view line(buffer_.data() + scanned_, pending);
    // A CR before the LF is removed, and a bare LF also ends a line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    scanned_ = end + 1;
    // A CR left inside the line is refused.
    if (line.find('\r') != std::string_view::npos) return Fail(400);
    if (!haveRequestLine_) {
      // A client may send a line end before its request.
      if (line.empty()) continue;
      // RequestLine has already called Fail.
      if (!RequestLine(line)) return state_;
      haveRequestLine_ = true;
      continue;
    }
    // One byte is added for the newline. The blank line that ends the headers counts too.
    headerBytes_ += pending + 1;
    if (line.empty()) return HeadersDone();
    if (!HeaderLine(line)) return state_;
  }
  return state_;
}

bool THttpRequestParser::RequestLine(std::string_view line) {
  size_t first = line.find(' ');
  size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  // Exactly two blanks are allowed. "GET / HTTP/1.1" passes, while "GET /a b HTTP/1.1" has three
  // and gives 400.
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
    Fail(400);
    return false;
  }
  std::string_view method = line.substr(0, first);
  std::string_view target = line.substr(first + 1, second - first - 1);
  std::string_view version = line.substr(second + 1);
  if (!Token(method) || target.empty() || target.front() != '/') {
    Fail(400);
    return false;
  }
  for (char c : target) {
    // Bytes of 0x80 and above are refused too, so a target is plain ASCII.
    if (Control(c) || static_cast<unsigned char>(c) >= 0x80) {
      Fail(400);
      return false;
    }
  }
  // The version must be exactly "HTTP/d.d", eight characters.
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' ||
      version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9') {
    Fail(400);
    return false;
  }
  // Well-formed but not major 1 gives 505, for example "HTTP/2.0". Any minor digit passes, for
  // example "HTTP/1.9".
  if (version[5] != '1') {
    Fail(505);
    return false;
  }
  request_.Method = method;
  request_.Target = target;
  request_.Version = version;
  return true;
}

bool THttpRequestParser::HeaderLine(std::string_view line) {
  size_t colon = line.find(':');
  // A folded line (starting with a blank) is obsolete and refused, as is a name with blanks.
  if (colon == std::string_view::npos || !Token(line.substr(0, colon))) {
    Fail(400);
    return false;
  }
  // Blanks around the value are trimmed. Inside it a tab is allowed and any other control
  // character gives 400.
  std::string_view value = TrimBlanks(line.substr(colon + 1));
  for (char c : value) {
    if (Control(c) && c != '\t') {
      Fail(400);
      return false;
    }
  }
  // At most kMaxHeaderFields fields are allowed, and the next one gives 431.
  if (request_.Headers.size() >= kMaxHeaderFields) {
    Fail(431);
    return false;
  }
  request_.Headers.emplace_back(line.substr(0, colon), value);
  return true;
}

THttpRequestParser::TState THttpRequestParser::HeadersDone() {
  headersDone_ = true;
  // A Transfer-Encoding of any value gives 501, so the body length comes only from Content-Length.
  if (request_.Header("Transfer-Encoding")) return Fail(501);
  bool seen = false;
  for (const auto& [field, value] : request_.Headers) {
    if (!EqualsNoCase(field, "Content-Length")) continue;
    uint64_t length = 0;
    // from_chars takes only digits, so "+5" or "-1" give 400, while a number beyond 64 bits gives
    // 413.
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    bool number = !value.empty() && error == std::errc() && end == value.data() + value.size();
    if (!number) return error == std::errc::result_out_of_range ? Fail(413) : Fail(400);
    // Two different lengths make the end of the request a guess.
    if (seen && length != bodyLength_) return Fail(400);
    // The limit is checked before the length is stored. With no Content-Length the body stays 0
    // bytes.
    if (length > kMaxBodyBytes) return Fail(413);
    bodyLength_ = static_cast<size_t>(length);
    seen = true;
  }
  return state_;
}

}  // namespace remote
