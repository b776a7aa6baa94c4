/*
 * Tests the helpers that keep control bytes out of URLs and out of lines sent on the wire.
 * EncodeControlChars percent-escapes them in links, ControlCharRefusal and HasControlChar reject
 * typed URLs, and RequireOneLine and RequireOneCommand throw EHopelessError when a line break
 * would start a second line.
 */
#include "net/UrlControls.h"

#include <gtest/gtest.h>

#include <string>

#include "net/NetError.h"
#include "net/OneLine.h"

namespace {

using namespace std::string_literals;

TEST(UrlControls, LinksAreEscapedAndTypedUrlsRefused) {
  const struct {
    std::string url;
    std::string escaped;  // as a link found in a page goes on
    std::string refusal;  // why a typed URL is refused; empty: taken
  } cases[] = {
      {"http://h/a.zip", "http://h/a.zip", ""},
      {"http://h/a%0D%0Ab", "http://h/a%0D%0Ab", ""},  // already escaped: left as it is
      {"http://h/x\r\nCookie: a=b", "http://h/x%0D%0ACookie: a=b",
       "the URL holds a control character (%0D at position 11)"},
      {"ftp://h/a.txt\nDELE b", "ftp://h/a.txt%0ADELE b",
       "the URL holds a control character (%0A at position 14)"},
      {"news://g\rPOST", "news://g%0DPOST",
       "the URL holds a control character (%0D at position 9)"},
      {"http://h/\ttab", "http://h/%09tab",
       "the URL holds a control character (%09 at position 10)"},
      {"http://h/\x7f", "http://h/%7F", "the URL holds a control character (%7F at position 10)"},
      {"http://h/\x01", "http://h/%01", "the URL holds a control character (%01 at position 10)"},
      {"http://h/nul\0x"s, "http://h/nul%00x",
       "the URL holds a control character (%00 at position 13)"},
      // Bytes of other scripts are no control characters.
      {"http://h/\xc3\xa9t\xc3\xa9", "http://h/\xc3\xa9t\xc3\xa9", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeControlChars(c.url), c.escaped) << c.url;
    EXPECT_EQ(ControlCharRefusal(c.url), c.refusal) << c.url;
    EXPECT_EQ(HasControlChar(c.url), !c.refusal.empty()) << c.url;
    // Whatever the input, its escaped form must hold no control byte.
    EXPECT_FALSE(HasControlChar(EncodeControlChars(c.url))) << c.url;
  }
}

// Escaped "%0D%0A" is plain text and a tab is allowed; only CR or LF is refused. The reason names
// the line's first word, which is empty when the line starts with the break.
TEST(UrlControls, OnlyOneLineGoesOut) {
  EXPECT_NO_THROW(RequireOneLine("GET /a%0D%0A HTTP/1.1", "the request line"));
  EXPECT_NO_THROW(RequireOneCommand("RETR a\tb"));
  const struct {
    std::string line;
    const char* reason;
  } refused[] = {
      {"RETR a.txt\r\nDELE b", "refused to send RETR: it holds a line break"},
      {"GROUP g\nPOST", "refused to send GROUP: it holds a line break"},
      {"PASS secret\rDELE 1", "refused to send PASS: it holds a line break"},
      {"\r\nDELE b", "refused to send : it holds a line break"},
  };
  for (const auto& c : refused) {
    try {
      RequireOneCommand(c.line);
      ADD_FAILURE() << c.line;
    } catch (const EHopelessError& e) {
      // The PASS case expects only the command word in the message, so the password never reaches
      // the error text.
      EXPECT_STREQ(e.what(), c.reason);
    }
  }
}

}  // namespace
