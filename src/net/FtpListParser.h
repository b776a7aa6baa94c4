#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/FtpListEntry.h"

// Reads the text of LIST replies in the Unix form ("-rw-r--r-- 1 owner group size Jan 02 2020
// name") and the MS-DOS form ("01-02-20 03:04PM <DIR> name"), and NLST replies. A listing is
// parsed piece by piece as it arrives, so its whole text is never held.
class TFtpListParser {
 public:
  // details: LIST lines; else NLST names.
  TFtpListParser(bool details, double now) : details_(details), now_(now) {}
  // The next piece of the listing. Throws ENetError for a line or a listing over the limits.
  void Add(std::string_view data);
  // The entries, with the text after the last line end.
  std::vector<TFtpListEntry> Finish();

  // `now` dates the lines that give a time instead of a year: the latest such date that is not
  // later than now. A line that fits neither form drops the entries read before it.
  static std::vector<TFtpListEntry> Parse(std::string_view text, double now);
  // One name a line, each taken as a file.
  static std::vector<TFtpListEntry> ParseNames(std::string_view text);
  // False when the line is in neither form.
  static bool ParseLine(std::string_view line, double now, TFtpListEntry& entry);

 private:
  void TakeLine(std::string_view line);
  static bool IsUnixLine(std::string_view line);
  static bool ParseUnix(std::string_view line, double now, TFtpListEntry& entry);
  static bool ParseDos(std::string_view line, TFtpListEntry& entry);

  bool details_;
  double now_;
  bool first_ = true;
  size_t lines_ = 0;
  std::string pending_;  // the start of a line still arriving
  std::vector<TFtpListEntry> entries_;
};
