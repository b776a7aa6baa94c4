// A mail as a POP3 server hands it over: headers, date, encoded words and the text body.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/TextLines.h"
#include "mail/MailDate.h"
#include "mail/MailMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = SplitTextLines(text);
  const TMailMessage message(lines);
  double date = 0;
  message.Date(date);
  time_t moment = 0;
  ParseMailDate(text, moment);
  TMailMessage::TextLines(lines);
  return 0;
}
