#include <gtest/gtest.h>

#include "remote/PhpData.h"
#include "remote/RemotePhp.h"

namespace {

TEST(CgiBodyTest, UpToTheFirstEmptyLine) {
  EXPECT_EQ(remote::CgiBody("A: b\r\nC: d\r\n\r\nbody\r\n\r\nmore"), "body\r\n\r\nmore");
  EXPECT_EQ(remote::CgiBody("A: b\n\nbody"), "body");
  EXPECT_EQ(remote::CgiBody("no header block"), "no header block");
  EXPECT_EQ(remote::CgiBody("A: b\n\r\n\r\nx"), "x");
}

// A PHP page's data is JSON whatever bytes a value holds.
TEST(PhpDataTest, JsonStringsEscapeAndReplaceWhatIsNotUtf8) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"\r\n\x01", "\"\\u000d\\u000a\\u0001\""},
      {"\xff"
       "a",
       "\"\\ufffda\""},
      {"\xc3", "\"\\ufffd\""},                        // cut short
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},             // overlong "/"
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) EXPECT_EQ(remote::JsonString(c.text), c.json) << c.text;
}

}  // namespace
