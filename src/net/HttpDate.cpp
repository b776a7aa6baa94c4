/*
 * Turns an HTTP date in any of its three layouts into a GMT time value. Tokens splits the text at
 * blanks, tabs, commas, dashes and colons, so a valid date yields at least seven tokens, starting
 * with the weekday. Whether a month name follows the weekday tells the asctime order (month, day,
 * time, year) from the other two (day, month, year, time).
 */
#include "net/HttpDate.h"

#include <cctype>
#include <string>
#include <vector>

#include "net/DateFields.h"

namespace {

std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::string current;
  for (char c : text) {
    if (c == ' ' || c == ',' || c == '-' || c == ':' || c == '\t') {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) tokens.push_back(current);
  return tokens;
}

}  // namespace

bool ParseHttpDate(std::string_view text, time_t& result) {
  std::vector<std::string> tokens = Tokens(text);
  // All three forms begin with the weekday.
  if (tokens.size() < 7 || !std::isalpha(static_cast<unsigned char>(tokens[0][0]))) return false;
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  bool ok;
  if (MonthNumber(tokens[1]) != 0) {
    // asctime: Sun Nov  6 08:49:37 1994
    month = MonthNumber(tokens[1]);
    ok = SmallNumber(tokens[2], day) && SmallNumber(tokens[3], hour) &&
         SmallNumber(tokens[4], minute) && SmallNumber(tokens[5], second) &&
         SmallNumber(tokens[6], year);
  } else {
    // Sun, 06 Nov 1994 08:49:37 GMT and Sunday, 06-Nov-94 08:49:37 GMT
    month = MonthNumber(tokens[2]);
    ok = SmallNumber(tokens[1], day) && SmallNumber(tokens[3], year) &&
         SmallNumber(tokens[4], hour) && SmallNumber(tokens[5], minute) &&
         SmallNumber(tokens[6], second);
    // A two-digit year comes from the RFC 850 form, split at 70: 94 becomes 1994, 05 becomes 2005.
    if (ok && tokens[3].size() == 2) year += year < 70 ? 2000 : 1900;
  }
  return ok && GreenwichTime(year, month, day, hour, minute, second, result);
}
