/*
 * Holds one reply head and answers questions about it. The status line and header lines are fed in
 * as received, and headers are kept as "Name=value" strings. Every lookup scans those strings,
 * matching the part before the first "=" without regard to letter case. The framing answers
 * (length, chunked, keep-alive) are worked out again from the headers on each call.
 */
#include "net/HttpReply.h"

#include <cctype>

#include "core/StrUtils.h"

namespace {

bool HasToken(const std::string& list, std::string_view token) {
  // Splits the list at commas and compares each trimmed item ignoring case; an absent header gives
  // one empty item, which matches no token.
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (EqualsNoCase(Trim(std::string_view(list).substr(start, end - start)), token)) return true;
    start = end + 1;
  }
  return false;
}

// A decimal number of up to 18 digits, the whole text; -1 otherwise.
int64_t ParseCount(std::string_view text) {
  // At most 18 digits: 999999999999999999 is below the int64 maximum of about 9.2e18, so the sum
  // never overflows.
  if (text.empty() || text.size() > 18) return -1;
  int64_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool NameIs(const std::string& header, std::string_view name) {
  return EqualsNoCase(std::string_view(header).substr(0, header.find('=')), name);
}

}  // namespace

void THttpReply::Clear() {
  status_ = -1;
  minorVersion_ = 0;
  reason_.clear();
  headers_.clear();
}

bool THttpReply::ParseStatusLine(const std::string& line) {
  // HTTP/1.1 200 OK
  if (line.size() < 12 || !line.starts_with("HTTP/1.") || line[8] != ' ') return false;
  if (!std::isdigit(static_cast<unsigned char>(line[7]))) return false;
  int code = 0;
  for (size_t i = 9; i < 12; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
    code = code * 10 + (line[i] - '0');
  }
  if (line.size() > 12 && line[12] != ' ') return false;
  status_ = code;
  minorVersion_ = line[7] - '0';
  reason_ = line.size() > 13 ? Trim(line.substr(13)) : "";
  return true;
}

void THttpReply::AddHeaderLine(const std::string& line) {
  if (line.empty()) return;
  if ((line[0] == ' ' || line[0] == '\t') && !headers_.empty()) {
    std::string more = Trim(line);
    // A folded line joins the previous value with one blank, or with none when that value is still
    // empty.
    if (!more.empty()) headers_.back() += (headers_.back().back() == '=' ? "" : " ") + more;
    return;
  }
  size_t colon = line.find(':');
  if (colon == std::string::npos) return;
  headers_.push_back(Trim(line.substr(0, colon)) + "=" + Trim(line.substr(colon + 1)));
}

std::vector<std::string> THttpReply::HeaderValues(std::string_view name) const {
  std::vector<std::string> values;
  for (const std::string& header : headers_)
    if (NameIs(header, name)) values.push_back(header.substr(header.find('=') + 1));
  return values;
}

std::string THttpReply::Header(std::string_view name) const {
  for (const std::string& header : headers_)
    if (NameIs(header, name)) return header.substr(header.find('=') + 1);
  return {};
}

int64_t THttpReply::ContentLength() const {
  if (Chunked()) return -1;
  std::string text = Header("Content-Length");
  // "42, 42" (a repeated header joined by a proxy) is one length; LengthConflict() catches others.
  return ParseCount(Trim(std::string_view(text).substr(0, text.find(','))));
}

bool THttpReply::LengthConflict() const {
  std::string first;
  for (const std::string& value : HeaderValues("Content-Length")) {
    size_t start = 0;
    while (start <= value.size()) {
      size_t end = value.find(',', start);
      if (end == std::string::npos) end = value.size();
      std::string item = Trim(std::string_view(value).substr(start, end - start));
      // The first item seen, from any of the headers, is the one all others must equal: "42, 43"
      // is a conflict, "42, 42" is not.
      if (first.empty()) first = item;
      if (item != first) return true;
      start = end + 1;
    }
  }
  return false;
}

bool THttpReply::ContentRange(int64_t& first, int64_t& last, int64_t& total) const {
  std::string text = Header("Content-Range");
  if (!StartsWithNoCase(text, "bytes ")) return false;
  const std::string trimmed = Trim(std::string_view(text).substr(6));
  const std::string_view rest = trimmed;
  size_t dash = rest.find('-'), slash = rest.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash)
    return false;
  first = ParseCount(rest.substr(0, dash));
  last = ParseCount(rest.substr(dash + 1, slash - dash - 1));
  std::string_view totalText = rest.substr(slash + 1);
  total = totalText == "*" ? -1 : ParseCount(totalText);
  // "bytes 0-99/1000" gives 0, 99 and 1000; the total must lie past the last byte, so "0-99/99" is
  // rejected.
  return first >= 0 && last >= first && (totalText == "*" || total > last);
}

bool THttpReply::Chunked() const {
  return HasToken(Header("Transfer-Encoding"), "chunked");
}

bool THttpReply::KeepAlive() const {
  // Both framings at once: which one the server meant is unknown, so nothing after it is trusted.
  if (Chunked() && !Header("Content-Length").empty()) return false;
  std::string connection = Header("Connection");
  if (HasToken(connection, "close")) return false;
  // An HTTP/1.0 reply stays open only with an explicit keep-alive token; an HTTP/1.1 reply stays
  // open unless it says close.
  return minorVersion_ >= 1 || HasToken(connection, "keep-alive");
}

std::string THttpReply::StatusText() const {
  if (status_ < 0) return "no reply from the server";
  std::string text = std::to_string(status_);
  return reason_.empty() ? text : text + " " + reason_;
}
