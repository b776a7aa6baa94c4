/*
 * Parses a mail Date header into a time_t. The text is split into words with parenthesised
 * comments removed, and an optional weekday is dropped. The day, three-letter month, year, time
 * and optional zone are then read in that order. The calendar values are converted as Greenwich
 * time, and the zone, in minutes east of Greenwich, is then subtracted.
 */
#include "mail/MailDate.h"

#include <cctype>
#include <string>
#include <vector>

#include "core/StrUtils.h"
#include "net/DateFields.h"

namespace {

// The words of the text, comments dropped, split at blanks and commas.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  int depth = 0;
  for (const char c : text) {
    if (c == '(') ++depth;
    // Every character from an opening to its closing parenthesis, nesting counted, acts as a
    // separator, so a comment splits words and leaves none of its own; an unmatched ')' outside a
    // comment stays in the word.
    const bool separator = depth > 0 || c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n';
    if (c == ')' && depth > 0) --depth;
    if (separator) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Minutes east of Greenwich; false for a zone that is not one.
bool ZoneOffset(const std::string& zone, int& minutes) {
  if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-')) {
    int value = 0;
    if (!SmallNumber(zone.substr(1), value)) return false;
    // Hours and minutes are packed as HHMM: +0130 gives 130, so 1 * 60 + 30 = 90 minutes, and
    // -0500 gives -300.
    minutes = (value / 100) * 60 + value % 100;
    if (zone[0] == '-') minutes = -minutes;
    return true;
  }
  static const struct {
    const char* name;
    int hours;
  } kNames[] = {{"UT", 0},   {"GMT", 0},  {"Z", 0},    {"EST", -5}, {"EDT", -4}, {"CST", -6},
                {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
  const std::string upper = UpperCase(zone);
  for (const auto& name : kNames) {
    if (upper == name.name) {
      minutes = name.hours * 60;
      return true;
    }
  }
  // Military and unknown zones mean nothing sure: Greenwich (RFC 5322, 4.3).
  minutes = 0;
  // An unknown word still counts as a zone at offset zero, while a non-letter that is not a
  // numeric offset fails the whole date.
  return std::isalpha(static_cast<unsigned char>(zone[0])) != 0;
}

bool ParseTime(const std::string& text, int& hour, int& minute, int& second) {
  const size_t first = text.find(':');
  if (first == std::string::npos) return false;
  const size_t second_colon = text.find(':', first + 1);
  // Seconds are optional: hh:mm leaves them at zero.
  second = 0;
  if (!SmallNumber(text.substr(0, first), hour)) return false;
  if (second_colon == std::string::npos) return SmallNumber(text.substr(first + 1), minute);
  return SmallNumber(text.substr(first + 1, second_colon - first - 1), minute) &&
         SmallNumber(text.substr(second_colon + 1), second);
}

}  // namespace

bool ParseMailDate(std::string_view text, time_t& result) {
  std::vector<std::string> words = Words(text);
  // The day of the week says nothing the date does not.
  if (!words.empty() && MonthNumber(words[0]) == 0 &&
      !std::isdigit(static_cast<unsigned char>(words[0][0])))
    words.erase(words.begin());
  if (words.size() < 4) return false;
  int day = 0, year = 0, hour = 0, minute = 0, second = 0, offset = 0;
  const int month = MonthNumber(words[1]);
  if (words[1].size() != 3 || month == 0 || !SmallNumber(words[0], day) ||
      !SmallNumber(words[2], year) || !ParseTime(words[3], hour, minute, second))
    return false;
  // Two-digit years below 50 land in the 2000s and others in the 1900s: 49 becomes 2049 and 50
  // becomes 1950. A three-digit year counts from 1900, so 103 becomes 2003, and four digits are
  // taken as they are.
  if (words[2].size() <= 2) year += year < 50 ? 2000 : 1900;
  if (words[2].size() == 3) year += 1900;
  if (words.size() > 4 && !ZoneOffset(words[4], offset)) return false;
  if (second == 60) second = 59;  // a leap second
  time_t moment = 0;
  if (!GreenwichTime(year, month, day, hour, minute, second, moment)) return false;
  // A zone ahead of Greenwich shows a later clock time, so its offset is subtracted: 10:00 at
  // +0130 is 08:30 Greenwich.
  result = moment - static_cast<time_t>(offset) * 60;
  return true;
}
