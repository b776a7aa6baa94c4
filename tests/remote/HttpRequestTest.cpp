/*
 * Feeds raw request bytes to THttpRequestParser and checks the state it reaches and, on failure,
 * the HTTP status it gives. Each case is fed once whole and once byte by byte, and both must end
 * alike. Further tests read the parsed method, path, query, headers and body, and check that
 * TFormParams decodes form data exactly once.
 */
#include "remote/HttpRequest.h"

#include <gtest/gtest.h>

#include "remote/FormParams.h"
#include "remote/RemoteLimits.h"

namespace {

using remote::THttpRequestParser;
using State = THttpRequestParser::TState;

// status is compared only for Failed cases; 0 elsewhere.
struct Case {
  const char* name;
  std::string bytes;
  State state;
  int status;  // when Failed
};

// Distinct header lines, e.g. 2 gives "X-F0: v\r\nX-F1: v\r\n".
std::string Fields(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += "X-F" + std::to_string(i) + ": v\r\n";
  return text;
}

// Over-long request lines fail with 414 even before their line ends, too many header bytes or more
// than 100 fields with 431, and bodies that are too long or whose length is huge with 413.
// Negative or conflicting lengths fail with 400, chunked bodies with 501, and versions other than
// 1.x with 505. Malformed syntax fails with 400.
TEST(HttpRequestParserTest, AcceptsOrRefusesWithTheRightStatus) {
  // With "GET /" in front, this target alone makes the line longer than kMaxRequestLine.
  const std::string longTarget(remote::kMaxRequestLine, 'a');
  const std::string bigHeader(remote::kMaxHeaderBytes, 'h');
  const Case cases[] = {
      {"plain GET", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", State::Complete, 0},
      {"bare LF lines", "GET /x HTTP/1.0\nHost: a\n\n", State::Complete, 0},
      {"leading empty line", "\r\nGET / HTTP/1.1\r\n\r\n", State::Complete, 0},
      {"not yet whole", "GET / HTTP/1.1\r\nHost: a\r\n", State::NeedMore, 0},
      {"body not yet whole", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", State::NeedMore, 0},
      {"request line too long", "GET /" + longTarget + " HTTP/1.1\r\n\r\n", State::Failed, 414},
      {"request line too long, unfinished", "GET /" + longTarget, State::Failed, 414},
      {"headers too large", "GET / HTTP/1.1\r\nX: " + bigHeader + "\r\n\r\n", State::Failed, 431},
      {"too many fields", "GET / HTTP/1.1\r\n" + Fields(101) + "\r\n", State::Failed, 431},
      {"100 fields", "GET / HTTP/1.1\r\n" + Fields(100) + "\r\n", State::Complete, 0},
      {"body too large", "POST / HTTP/1.1\r\nContent-Length: 65537\r\n\r\n", State::Failed, 413},
      {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
       State::Failed, 413},
      {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", State::Failed, 400},
      {"lying lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
       State::Failed, 400},
      {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", State::Failed, 501},
      {"HTTP/2 line", "GET / HTTP/2.0\r\n\r\n", State::Failed, 505},
      {"no version", "GET /\r\n\r\n", State::Failed, 400},
      {"absolute form", "GET http://a/ HTTP/1.1\r\n\r\n", State::Failed, 400},
      {"two blanks", "GET  / HTTP/1.1\r\n\r\n", State::Failed, 400},
      {"control in target", std::string("GET /a\x01 HTTP/1.1\r\n\r\n"), State::Failed, 400},
      {"eight-bit target", "GET /\xC3\xA9 HTTP/1.1\r\n\r\n", State::Failed, 400},
      {"bare CR", "GET / HTTP/1.1\r\nA: b\rc\r\n\r\n", State::Failed, 400},
      {"folded field", "GET / HTTP/1.1\r\nA: b\r\n  c\r\n\r\n", State::Failed, 400},
      {"field without colon", "GET / HTTP/1.1\r\nAb\r\n\r\n", State::Failed, 400},
      {"blank before colon", "GET / HTTP/1.1\r\nA : b\r\n\r\n", State::Failed, 400},
      {"NUL in a value", std::string("GET / HTTP/1.1\r\nA: b\0c\r\n\r\n", 26), State::Failed, 400},
      {"bad method", "G(T / HTTP/1.1\r\n\r\n", State::Failed, 400},
  };
  for (const Case& c : cases) {
    THttpRequestParser whole;
    EXPECT_EQ(whole.Feed(c.bytes), c.state) << c.name;
    if (c.state == State::Failed) {
      EXPECT_EQ(whole.ErrorStatus(), c.status) << c.name;
    }
    // Byte by byte, as a slow client sends: the same outcome.
    THttpRequestParser slow;
    // Each one-byte Feed result is ignored; the state is read once after the last byte.
    for (char byte : c.bytes) slow.Feed(std::string_view(&byte, 1));
    EXPECT_EQ(slow.State(), c.state) << c.name << " byte by byte";
    if (c.state == State::Failed) {
      EXPECT_EQ(slow.ErrorStatus(), c.status) << c.name;
    }
  }
}

// Header names match in any case and values lose surrounding blanks and tabs. The body stops at
// Content-Length, so "def" is left out, and the target splits at '?' into path and query.
TEST(HttpRequestParserTest, KeepsWhatTheHandlerReads) {
  THttpRequestParser parser;
  ASSERT_EQ(parser.Feed("POST /a/b?x=1&y=2 HTTP/1.1\r\nhost:  h:8\t\r\nCONTENT-LENGTH: 3\r\n"
                        "\r\nabcdef"),
            State::Complete);
  const remote::THttpRequest& request = parser.Request();
  EXPECT_EQ(request.Method, "POST");
  EXPECT_EQ(request.Path(), "/a/b");
  EXPECT_EQ(request.Query(), "x=1&y=2");
  ASSERT_NE(request.Header("Host"), nullptr);
  EXPECT_EQ(*request.Header("Host"), "h:8");
  EXPECT_EQ(request.Body, "abc");
  EXPECT_EQ(request.Header("Origin"), nullptr);
}

// Each value is decoded once, with '+' as a space. Bad escapes stay literal, names match in any
// case, a name without '=' gets an empty value, and only the first '=' splits.
TEST(FormParamsTest, DecodesOnceAsFormData) {
  struct {
    const char* encoded;
    const char* name;
    const char* value;
  } cases[] = {
      {"action=add&url=http%3A%2F%2Fh%2Fa%2Bb+c.zip%3Fq%3D1", "url", "http://h/a+b c.zip?q=1"},
      {"URL=%252C", "url", "%2C"},  // once: "%252C" is "%2C", never ","
      {"a=1&&b=%zz%4", "b", "%zz%4"},
      {"flag&x=1", "flag", ""},
      {"x=a=b", "x", "a=b"},
  };
  for (const auto& c : cases) {
    remote::TFormParams params(c.encoded);
    EXPECT_EQ(params.Get(c.name), c.value) << c.encoded;
  }
  // Empty pairs are skipped, so "&&" yields no parameters.
  EXPECT_TRUE(remote::TFormParams("").Empty());
  EXPECT_TRUE(remote::TFormParams("&&").Empty());
  EXPECT_EQ(remote::TFormParams("x=%00y").Get("x"), std::string("\0y", 2));
}

}  // namespace
