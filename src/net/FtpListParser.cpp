/*
 * Turns the text of FTP directory listings into entries as the data arrives. Add() splits each
 * piece at line ends and keeps an unfinished line in pending_, so a line cut between two pieces is
 * joined before parsing. TakeLine() applies the line and entry limits. In NLST mode a line becomes
 * a file name as it stands; in LIST mode ParseLine() tries the Unix form when the mode letters fit
 * and the MS-DOS form otherwise. Finish() flushes the last unterminated line and hands over the
 * entries, and the static Parse functions run a whole text through these same steps.
 */
#include "net/FtpListParser.h"

#include <charconv>
#include <stdexcept>

#include "core/DateTime.h"
#include "core/StrUtils.h"
#include "net/NetError.h"
#include "net/NetLimits.h"

namespace {

struct TToken {
  std::string_view text;
  // Token ends let RestAfter() take a file name from the raw line, so blanks inside the name
  // survive.
  size_t end;  // offset just past the token in the line
};

bool Blank(char c) {
  return c == ' ' || c == '\t';
}

// Runs of blanks and tabs separate the tokens; empty tokens are never produced.
std::vector<TToken> Tokens(std::string_view line) {
  std::vector<TToken> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && Blank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !Blank(line[i])) ++i;
    if (i > start) tokens.push_back({line.substr(start, i - start), i});
  }
  return tokens;
}

// The rest of the line after `offset`, without the blanks that separate it.
std::string_view RestAfter(std::string_view line, size_t offset) {
  while (offset < line.size() && Blank(line[offset])) ++offset;
  return line.substr(offset);
}

bool ToNumber(std::string_view text, int64_t& value) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits: a trailing character or a leading '-' fails, the latter through
  // the check that the value is not below 0.
  return ec == std::errc() && ptr == text.data() + text.size() && value >= 0;
}

// Month 1..12 from its English abbreviation, any case; 0 when it is none.
int MonthNumber(std::string_view text) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  if (text.size() != 3) return 0;
  const std::string upper = UpperCase(text);
  for (int i = 0; i < 12; ++i)
    if (upper == kMonths[i]) return i + 1;
  return 0;
}

// "hh:mm" with an optional "AM"/"PM" glued on.
bool ParseTime(std::string_view text, int& hour, int& minute) {
  bool pm = false, am = false;
  // Requiring more than two characters means "PM" alone is not stripped to nothing; it then fails
  // for lack of a colon.
  if (text.size() > 2) {
    const std::string suffix = UpperCase(text.substr(text.size() - 2));
    pm = suffix == "PM";
    am = suffix == "AM";
    if (am || pm) text.remove_suffix(2);
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  int64_t h = 0, m = 0;
  if (!ToNumber(text.substr(0, colon), h) || !ToNumber(text.substr(colon + 1), m)) return false;
  // With AM or PM the hour must be 1..12. For example, "03:04PM" becomes 15:04, "12:30AM" becomes
  // 0:30, and "12:30PM" stays 12:30.
  if (h > 23 || m > 59 || ((am || pm) && (h < 1 || h > 12))) return false;
  if (pm && h < 12) h += 12;
  if (am && h == 12) h = 0;
  hour = static_cast<int>(h);
  minute = static_cast<int>(m);
  return true;
}

bool MakeDate(int year, int month, int day, int hour, int minute, double& date) {
  try {
    // The time is added as a fraction of a day: 15:04 is 904/1440, about 0.628.
    date = EncodeDate(year, month, day) + (hour * 60 + minute) / 1440.0;
    return true;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

}  // namespace

void TFtpListParser::Add(std::string_view data) {
  for (;;) {
    const size_t newline = data.find('\n');
    pending_.append(data.substr(0, newline));
    // The limit is checked on the joined text, so a long line still counts in full when it is
    // split across pieces.
    if (pending_.size() > netlimits::kMaxLine) throw ENetError("invalid listing: line too long");
    if (newline == std::string_view::npos) return;
    data.remove_prefix(newline + 1);
    // The line is passed without its '\n'; a '\r' before it is removed in TakeLine.
    TakeLine(pending_);
    pending_.clear();
  }
}

std::vector<TFtpListEntry> TFtpListParser::Finish() {
  // The listing may end without a final line break; that last line is still taken.
  if (!pending_.empty()) TakeLine(pending_);
  pending_.clear();
  return std::move(entries_);
}

void TFtpListParser::TakeLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // first_ is cleared by any line, even an empty one, so "total" is only skipped on the very first
  // line.
  const bool wasFirst = first_;
  first_ = false;
  if (line.empty()) return;
  // The count covers each non-empty line, including the "total" and blank lines that are skipped
  // afterwards.
  if (++lines_ > netlimits::kMaxListEntries)
    throw ENetError("listing too long: more than " + std::to_string(netlimits::kMaxListEntries) +
                    " entries");
  if (!details_) {
    TFtpListEntry entry;
    entry.FileName = std::string(line);
    entries_.push_back(std::move(entry));
    return;
  }
  // "ls -l" starts with the block count.
  if ((wasFirst && StartsWithNoCase(line, "TOTAL")) || Trim(line).empty()) return;
  TFtpListEntry entry;
  if (ParseLine(line, now_, entry)) {
    entries_.push_back(std::move(entry));
  } else {
    // Only the entries read so far are dropped; lines after this one are still added.
    entries_.clear();
  }
}

std::vector<TFtpListEntry> TFtpListParser::Parse(std::string_view text, double now) {
  TFtpListParser parser(true, now);
  parser.Add(text);
  return parser.Finish();
}

std::vector<TFtpListEntry> TFtpListParser::ParseNames(std::string_view text) {
  TFtpListParser parser(false, 0);
  parser.Add(text);
  return parser.Finish();
}

bool TFtpListParser::ParseLine(std::string_view line, double now, TFtpListEntry& entry) {
  return IsUnixLine(line) ? ParseUnix(line, now, entry) : ParseDos(line, entry);
}

bool TFtpListParser::IsUnixLine(std::string_view line) {
  if (line.size() < 10) return false;
  // Clearing bit 0x20 folds ASCII lower case into upper, so 'd' and 'D' compare alike. '-' is not
  // a letter, so it is compared unchanged.
  const char type = static_cast<char>(line[0] & ~0x20);
  if (line[0] != '-' && type != 'D' && type != 'L') return false;
  // Besides r, w and x: the set-id and sticky letters (s, S, t, T) in the execute places.
  for (size_t i = 1; i < 10; ++i) {
    const char c = static_cast<char>(line[i] & ~0x20);
    if (line[i] != '-' && c != 'R' && c != 'W' && c != 'X' && c != 'S' && c != 'T') return false;
  }
  return true;
}

bool TFtpListParser::ParseUnix(std::string_view line, double now, TFtpListEntry& entry) {
  const std::vector<TToken> tokens = Tokens(line);
  int nowYear = 0, nowMonth = 0, nowDay = 0;
  DecodeDate(now, nowYear, nowMonth, nowDay);
  // Servers differ in the columns before the size (link count, owner, group, some without the
  // group): the date is found by its month, and the size is the number before it.
  for (size_t m = 2; m + 2 < tokens.size(); ++m) {
    const int month = MonthNumber(tokens[m].text);
    int64_t size = 0, day = 0;
    if (month == 0 || !ToNumber(tokens[m - 1].text, size) || !ToNumber(tokens[m + 1].text, day))
      continue;
    const std::string_view yearOrTime = tokens[m + 2].text;
    int year = 0, hour = 0, minute = 0;
    double date = 0;
    if (yearOrTime.find(':') != std::string_view::npos) {
      if (!ParseTime(yearOrTime, hour, minute)) continue;
      year = nowYear;
      if (!MakeDate(year, month, static_cast<int>(day), hour, minute, date)) continue;
      // Listings give the time only for the last months: a date ahead of now is last year's.
      if (date > now + 1 && !MakeDate(--year, month, static_cast<int>(day), hour, minute, date))
        continue;
    } else {
      int64_t y = 0;
      if (yearOrTime.size() != 4 || !ToNumber(yearOrTime, y)) continue;
      if (!MakeDate(static_cast<int>(y), month, static_cast<int>(day), 0, 0, date)) continue;
    }
    std::string_view name = RestAfter(line, tokens[m + 2].end);
    // A line whose date matched but that has no name fails as a whole; later month candidates are
    // not tried.
    if (name.empty()) return false;
    const char type = static_cast<char>(line[0] & ~0x20);
    entry.ItemType = type == 'D'   ? TFtpItemType::Directory
                     : type == 'L' ? TFtpItemType::SymbolicLink
                                   : TFtpItemType::File;
    entry.LinkTarget.clear();
    if (entry.ItemType == TFtpItemType::SymbolicLink) {
      // The part before " -> " is the link's name and the part after it is the target.
      const size_t arrow = name.find(" -> ");
      if (arrow != std::string_view::npos) {
        entry.LinkTarget = std::string(name.substr(arrow + 4));
        name = name.substr(0, arrow);
      }
    }
    entry.FileName = std::string(name);
    entry.Size = size;
    entry.ModifiedDate = date;
    for (size_t group = 0; group < 3; ++group)
      entry.Permissions[group] = std::string(line.substr(1 + group * 3, 3));
    return true;
  }
  return false;
}

bool TFtpListParser::ParseDos(std::string_view line, TFtpListEntry& entry) {
  const std::vector<TToken> tokens = Tokens(line);
  // For example, "01-02-20 03:04PM <DIR> name" gives the date, the time, the size or "<DIR>", and
  // the name.
  if (tokens.size() < 4) return false;
  // The date: month, day and year, with "-" or "/" between them.
  const std::string_view dateText = tokens[0].text;
  const size_t first = dateText.find_first_of("-/");
  const size_t second =
      first == std::string_view::npos ? first : dateText.find_first_of("-/", first + 1);
  int64_t month = 0, day = 0, year = 0;
  if (second == std::string_view::npos || !ToNumber(dateText.substr(0, first), month) ||
      !ToNumber(dateText.substr(first + 1, second - first - 1), day) ||
      !ToNumber(dateText.substr(second + 1), year))
    return false;
  // A two-digit year below 70 is read as 20xx and any other as 19xx: "20" becomes 2020 and "99"
  // becomes 1999.
  if (dateText.size() - second - 1 == 2) year += year < 70 ? 2000 : 1900;
  size_t next = 2;  // the size or "<DIR>"
  std::string time(tokens[1].text);
  // Some servers put a blank before AM/PM; the two tokens are joined, and the size moves one token
  // further on.
  if (EqualsNoCase(tokens[2].text, "AM") || EqualsNoCase(tokens[2].text, "PM")) {
    time += tokens[2].text;
    ++next;
  }
  int hour = 0, minute = 0;
  double date = 0;
  if (!ParseTime(time, hour, minute) || !MakeDate(static_cast<int>(year), static_cast<int>(month),
                                                  static_cast<int>(day), hour, minute, date))
    return false;
  // At least one token must follow the size, for the name.
  if (next + 1 >= tokens.size()) return false;
  const std::string_view sizeText = tokens[next].text;
  int64_t size = 0;
  if (EqualsNoCase(sizeText, "<DIR>")) {
    entry.ItemType = TFtpItemType::Directory;
  } else {
    std::string digits;
    // Thousands separators are dropped, so "1,234,567" becomes 1234567.
    for (char c : sizeText)
      if (c != ',') digits += c;
    if (!ToNumber(digits, size)) return false;
    entry.ItemType = TFtpItemType::File;
  }
  entry.FileName = std::string(RestAfter(line, tokens[next].end));
  entry.Size = size;
  entry.ModifiedDate = date;
  // Fields the MS-DOS form does not carry are cleared, in case the entry still holds values from
  // an earlier line.
  entry.Permissions = {};
  entry.LinkTarget.clear();
  return !entry.FileName.empty();
}
