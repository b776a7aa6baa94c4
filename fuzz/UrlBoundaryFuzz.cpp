// The rule for URLs entering the program: any input is either refused, or every request line
// built from it (typed, or found in a page and escaped) holds no control byte; and the clients'
// last check lets through exactly the lines without CR and LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/HttpUrl.h"
#include "net/NetError.h"
#include "net/OneLine.h"
#include "net/UrlControls.h"

namespace {

void RequireNoControl(const std::string& line) {
  if (HasControlChar(line)) std::abort();
}

void RequestLines(const std::string& url) {
  const THttpUrl parsed = THttpUrl::Parse(url);
  RequireNoControl("GET " + parsed.Target + " HTTP/1.1");
  RequireNoControl("GET " + parsed.Absolute() + " HTTP/1.1");
  RequireNoControl("Host: " + parsed.HostPort());
  RequireNoControl("RETR " + parsed.Path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Typed: refused, or taken as it is.
  if (ControlCharRefusal(text).empty()) RequestLines(text);
  // Found in a page: escaped, then made absolute.
  const std::string link = EncodeControlChars(text);
  RequestLines(link);
  RequestLines(THttpUrl::Resolve("http://h/d/p.html", link));
  // The second wall.
  const bool breaks = text.find_first_of("\r\n") != std::string::npos;
  try {
    RequireOneLine(text, "the line");
    if (breaks) std::abort();
  } catch (const EHopelessError&) {
    if (!breaks) std::abort();
  }
  return 0;
}
