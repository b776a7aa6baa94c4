#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the mail checker reads of one message, as a mail reader would: the header lines as they
// arrive (unfolded here), then, for the body commands, the lines of its first text/plain part.
class TMailMessage {
 public:
  // Header lines without line ends, up to the empty line; later lines are ignored.
  explicit TMailMessage(const std::vector<std::string>& headerLines);

  // The address of "From:" (between "<" and ">", else the text without comments), unchanged.
  std::string Sender() const { return sender_; }
  // "Subject:" with its encoded words decoded.
  std::string Subject() const { return subject_; }
  // "Date:" as a local date-time value; false when it is missing or not a date.
  bool Date(double& value) const;
  // The first value of a header (name in any case), unfolded; empty when missing.
  std::string Header(std::string_view name) const;

  // The decoded lines of the first text/plain part of a whole message (headers, empty line,
  // body), quoted-printable, base64 and format=flowed undone; none when it has no such part.
  static std::vector<std::string> TextLines(const std::vector<std::string>& messageLines);

 private:
  std::vector<std::string> headers_;  // unfolded
  std::string sender_;
  std::string subject_;
};
