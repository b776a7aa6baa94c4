/*
 * Expands a batch pattern into URLs: each segment yields its values in ascending order, and
 * Generate joins every combination, with the first segment varying slowest. Count multiplies the
 * segments' spans with saturation, so Generate can refuse an oversized batch before building
 * anything. AddAll turns each line into a URL and adds them all with no referer.
 */
#include "engine/ClassBatch.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/StrUtils.h"
#include "engine/BulkAdd.h"

namespace {

// The first code point of UTF-8 text (a byte that starts no valid sequence stands for itself).
char32_t FirstCodePoint(const std::string& text) {
  if (text.empty()) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  int extra = 0;
  if (s[0] >= 0xC0 && s[0] < 0xE0) extra = 1;
  if (s[0] >= 0xE0 && s[0] < 0xF0) extra = 2;
  if (s[0] >= 0xF0 && s[0] < 0xF8) extra = 3;
  // A lead byte whose continuation bytes would run past the end is returned as it is.
  if (extra == 0 || static_cast<size_t>(extra) >= text.size()) return s[0];
  // Only the lead byte's payload bits are kept, since 0x3F >> extra masks 5, 4 or 3 bits. Example:
  // C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  char32_t code = s[0] & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    if ((s[i] & 0xC0) != 0x80) return s[0];
    code = (code << 6) | (s[i] & 0x3F);
  }
  return code;
}

// Ascending, by code point (minmax of temporaries would dangle).
std::pair<char32_t, char32_t> CharRange(const TBatchSegment& s) {
  const char32_t first = FirstCodePoint(s.FirstChar), last = FirstCodePoint(s.LastChar);
  return {std::min(first, last), std::max(first, last)};
}

std::string Utf8(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
  return out;
}

// At least one digit: a zero is "0", never nothing.
std::string Padded(int64_t value, int digits) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic gives the magnitude even of the smallest int64_t, whose signed
  // negation would overflow. Example: -7 with 3 digits gives "-007".
  const uint64_t magnitude =
      negative ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string text = std::to_string(magnitude);
  const size_t width = static_cast<size_t>(std::max(digits, 1));
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return negative ? "-" + text : text;
}

uint64_t Span(const TBatchSegment& s) {
  switch (s.Kind) {
    case TBatchSegment::TKind::Text:
      return 1;
    case TBatchSegment::TKind::Characters: {
      const auto [low, high] = CharRange(s);
      // Example: "a" to "z" spans 0x7A - 0x61 + 1 = 26 values.
      return uint64_t(high) - low + 1;
    }
    case TBatchSegment::TKind::Numbers: {
      const auto [low, high] = std::minmax(s.First, s.Last);
      const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
      // The full int64_t range has 2^64 values, one more than uint64_t holds, so the count
      // saturates at the maximum.
      return span == std::numeric_limits<uint64_t>::max() ? span : span + 1;
    }
  }
  return 1;
}

// Every value of one segment, in ascending order.
std::vector<std::string> Values(const TBatchSegment& s) {
  std::vector<std::string> values;
  switch (s.Kind) {
    case TBatchSegment::TKind::Text:
      values.push_back(s.Text);
      break;
    case TBatchSegment::TKind::Characters: {
      const auto [low, high] = CharRange(s);
      for (char32_t c = low; c <= high; ++c) values.push_back(Utf8(c));
      break;
    }
    case TBatchSegment::TKind::Numbers: {
      const auto [low, high] = std::minmax(s.First, s.Last);
      for (int64_t n = low;; ++n) {
        values.push_back(Padded(n, s.Digits));
        // Stopping right after writing high, instead of testing n <= high, keeps n from stepping
        // past INT64_MAX.
        if (n == high) break;
      }
      break;
    }
  }
  return values;
}

}  // namespace

std::string TBatchSegment::Caption() const {
  switch (Kind) {
    case TKind::Text:
      return Text;
    case TKind::Characters:
      return FirstChar + " -> " + LastChar;
    case TKind::Numbers:
      return std::to_string(First) + " -> " + std::to_string(Last);
  }
  return Text;
}

uint64_t TSBatch::Count(const std::vector<TBatchSegment>& segments) {
  uint64_t count = 1;
  for (const TBatchSegment& s : segments) {
    const uint64_t span = Span(s);
    // If the product would exceed uint64_t, the result saturates. Example: "a".."z" and 1..10 give
    // 26 * 10 = 260.
    if (span != 0 && count > std::numeric_limits<uint64_t>::max() / span) {
      return std::numeric_limits<uint64_t>::max();
    }
    count *= span;
  }
  return count;
}

std::vector<std::string> TSBatch::Generate(const std::vector<TBatchSegment>& segments) {
  if (Count(segments) > kMaxUrls) throw std::length_error("batch too large");
  // Starting from one empty line makes the first segment's values the first lines. Example: "x",
  // 1..2 and "a".."b" give x1a, x1b, x2a, x2b.
  std::vector<std::string> lines{""};
  for (const TBatchSegment& s : segments) {
    const std::vector<std::string> values = Values(s);
    std::vector<std::string> next;
    next.reserve(lines.size() * values.size());
    for (const std::string& line : lines) {
      for (const std::string& value : values) next.push_back(line + value);
    }
    lines = std::move(next);
  }
  return lines;
}

std::string TSBatch::LineUrl(const std::string& line) {
  const std::string lower = LowerCase(line);
  for (const char* scheme : {"http://", "https://", "ftp://"}) {
    // The scheme is matched regardless of case, but the line is returned as written.
    if (lower.rfind(scheme, 0) == 0) return line;
  }
  return (lower.rfind("ftp.", 0) == 0 ? "ftp://" : "http://") + line;
}

int TSBatch::AddAll(TSucker& sucker, const std::vector<std::string>& lines) {
  std::vector<std::pair<std::string, std::string>> urls;
  urls.reserve(lines.size());
  // Batch URLs carry no referer.
  for (const std::string& line : lines) urls.emplace_back(LineUrl(line), "");
  return AddInBulk(sucker, urls);
}
