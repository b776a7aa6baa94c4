/*
 * Parses what a news server sends: XOVER overview lines, LIST and NEWGROUPS group lines, the GROUP
 * status text and article dates; it also formats the NEWGROUPS date and picks an address out of a
 * From field. A missing or non-numeric field comes out empty or zero rather than failing; only
 * ParseNntpDate reports failure. Every number goes through NntpNumber.
 */
#include "net/NntpParse.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

#include "core/DateTime.h"
#include "core/StrUtils.h"
#include "net/DateFields.h"

namespace {

// Splits at any of the separators, empty pieces dropped.
std::vector<std::string_view> Tokens(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> tokens;
  size_t begin = 0;
  while (begin < text.size()) {
    // With no separator left, find_first_of gives npos; the min keeps the last piece, and begin
    // then passes the size, ending the loop.
    const size_t end = std::min(text.find_first_of(separators, begin), text.size());
    if (end > begin) tokens.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return tokens;
}

// Minutes east of Greenwich for a zone; false when the zone is unknown.
bool ZoneOffset(std::string_view zone, int& minutes) {
  if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-')) {
    int hhmm;
    if (!SmallNumber(zone.substr(1), hhmm) || hhmm % 100 > 59) return false;
    // Worked: "-0130" gives hhmm 130, so (1*60+30)*-1 = -90 minutes.
    minutes = (hhmm / 100 * 60 + hhmm % 100) * (zone[0] == '-' ? -1 : 1);
    return true;
  }
  // RFC 5322, 4.3: the obsolete names.
  static const struct {
    const char* name;
    int hours;
  } kNames[] = {{"GMT", 0},  {"UT", 0},   {"UTC", 0},  {"Z", 0},    {"EST", -5}, {"EDT", -4},
                {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
  for (const auto& known : kNames) {
    if (EqualsNoCase(zone, known.name)) {
      minutes = known.hours * 60;
      return true;
    }
  }
  return false;
}

}  // namespace

int64_t NntpNumber(std::string_view text) {
  const std::string trimmed = Trim(text);
  int64_t value = 0;
  const char* end = trimmed.data() + trimmed.size();
  auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
  // Zero stands for anything that is not wholly a number after trimming: "12x", "", or a value
  // outside int64.
  return ec == std::errc() && ptr == end ? value : 0;
}

TNntpOverview TNntpOverview::Parse(std::string_view line) {
  std::string text(line);
  for (size_t at; (at = text.find("\t\b\t")) != std::string::npos;) text.replace(at, 3, "\t");
  TNntpOverview record;
  std::string_view rest(text);
  std::string_view fields[8];
  for (std::string_view& field : fields) {
    const size_t tab = rest.find('\t');
    field = rest.substr(0, tab);
    // A line of fewer than eight fields leaves the later ones empty; whatever follows the eighth
    // tab stays in Extra.
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  }
  record.Number = NntpNumber(fields[0]);
  record.Subject = fields[1];
  record.From = fields[2];
  time_t date;
  if (ParseNntpDate(fields[3], date)) record.Date = FromTimeT(date);
  record.MessageId = fields[4];
  record.References = fields[5];
  record.Bytes = NntpNumber(fields[6]);
  record.Lines = NntpNumber(fields[7]);
  record.Extra = rest;
  return record;
}

TNntpGroupLine TNntpGroupLine::Parse(std::string_view line) {
  TNntpGroupLine group;
  std::string_view rest = line;
  std::string_view fields[3];
  for (std::string_view& field : fields) {
    // Runs of spaces between fields are skipped; a missing field comes out empty and its number
    // zero.
    const size_t start = std::min(rest.find_first_not_of(' '), rest.size());
    rest.remove_prefix(start);
    const size_t blank = std::min(rest.find(' '), rest.size());
    field = rest.substr(0, blank);
    rest.remove_prefix(blank);
  }
  group.Name = fields[0];
  group.High = NntpNumber(fields[1]);
  group.Low = NntpNumber(fields[2]);
  group.Rest = Trim(rest);
  return group;
}

TNntpGroupState TNntpGroupState::Parse(std::string_view text) {
  const std::vector<std::string_view> tokens = Tokens(text, " ");
  TNntpGroupState state;
  // A GROUP answer such as "3 10 12 misc" gives Count 3, Low 10, High 12; the group name after
  // them is ignored.
  if (tokens.size() > 0) state.Count = NntpNumber(tokens[0]);
  if (tokens.size() > 1) state.Low = NntpNumber(tokens[1]);
  if (tokens.size() > 2) state.High = NntpNumber(tokens[2]);
  return state;
}

bool ParseNntpDate(std::string_view text, time_t& result) {
  // A comment such as INN's "(UTC)" says nothing the offset does not.
  text = text.substr(0, text.find('('));
  std::vector<std::string_view> tokens = Tokens(text, " \t,:");
  // Only a first token that begins with a letter is dropped, so the weekday is optional.
  if (!tokens.empty() && std::isalpha(static_cast<unsigned char>(tokens[0][0])))
    tokens.erase(tokens.begin());  // the weekday
  if (tokens.size() < 5) return false;
  int day, year, hour, minute, second = 0;
  const int month = MonthNumber(tokens[1]);
  if (!SmallNumber(tokens[0], day) || month == 0 || !SmallNumber(tokens[2], year) ||
      !SmallNumber(tokens[3], hour) || !SmallNumber(tokens[4], minute))
    return false;
  size_t next = 5;
  // Seconds are optional: a token here that is not a number is taken for the zone.
  if (tokens.size() > next && SmallNumber(tokens[next], second)) ++next;
  int offset = 0;
  // No zone at all reads as Greenwich; an unknown one too (RFC 5322, 4.3: "-0000").
  if (tokens.size() > next && !ZoneOffset(tokens[next], offset)) offset = 0;
  // Two-digit years below 50 count as 20xx and the rest as 19xx, and three digits add 1900: 99
  // becomes 1999, 103 becomes 2003.
  if (tokens[2].size() == 2) year += year < 50 ? 2000 : 1900;
  if (tokens[2].size() == 3) year += 1900;
  if (!GreenwichTime(year, month, day, hour, minute, second, result)) return false;
  // The fields were read as Greenwich time; taking the offset off moves the result there: at
  // +0100, 60 minutes are subtracted.
  result -= static_cast<time_t>(offset) * 60;
  return true;
}

std::string NewGroupsDate(double localTime) {
  const time_t moment = ToTimeT(localTime);
  std::tm parts{};
  gmtime_r(&moment, &parts);
  char text[32];
  // tm_year counts from 1900, so % 100 gives the two-digit year this format uses.
  std::snprintf(text, sizeof text, "%02d%02d%02d %02d%02d%02d GMT", parts.tm_year % 100,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

std::string TNntpOverview::SenderAddress(std::string_view from) {
  // The last "<" wins; with no ">" after it, the whole field falls to the comment form.
  const size_t open = from.rfind('<');
  if (open != std::string_view::npos) {
    const size_t close = from.find('>', open);
    if (close != std::string_view::npos) return Trim(from.substr(open + 1, close - open - 1));
  }
  // The comment form: the address stands before the parenthesis.
  const size_t comment = from.find('(');
  return Trim(comment == std::string_view::npos ? from : from.substr(0, comment));
}
