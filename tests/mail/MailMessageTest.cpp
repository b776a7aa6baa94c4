/*
 * Unit tests for mail parsing: the sender from From, encoded-word and folding handling in Subject,
 * zone and obsolete date forms, text lines of plain, encoded, flowed and multipart bodies, and
 * lenient quoted-printable decoding. Each table-driven case splits raw text into lines with Lines,
 * the form TMailMessage takes as input.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "core/DateTime.h"
#include "mail/MailDate.h"
#include "mail/MailMessage.h"
#include "mail/MimeText.h"

namespace {

// Splits on '\n' and drops the separators. A trailing newline adds no empty last line, while
// "a\n\nb" gives {"a", "", "b"}, keeping the empty line that ends the headers. Empty text gives no
// lines, and '\r' is left in place.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Covers a display name, a quoted name holding a comma and angle brackets, the comment form, a
// bare address, and a folded encoded-word name. The address keeps its case, and a message without
// From gives an empty sender.
TEST(MailMessage, SenderIsTheAddressPartOfFrom) {
  const struct {
    const char* from;
    const char* sender;
  } cases[] = {
      {"From: Alice Doe <Alice@Example.org>", "Alice@Example.org"},
      {"From: \"Doe, <Alice>\" <alice@example.org>", "alice@example.org"},
      {"From: alice@example.org (Alice Doe)", "alice@example.org"},
      {"From: alice@example.org", "alice@example.org"},
      {"From: =?UTF-8?Q?Ren=C3=A9?=\n <rene@example.org>", "rene@example.org"},
      {"To: nobody@example.org", ""},
  };
  for (const auto& c : cases) {
    const TMailMessage message(Lines(c.from));
    EXPECT_EQ(message.Sender(), c.sender) << c.from;
  }
}

// The Base64 and Q encoded words must decode. The two adjacent ISO-8859-1 words join with no space
// between them, the underscore becomes a space, and é comes out as UTF-8 C3 A9. A folded header
// joins with one space, and a word with an unknown encoding letter stays verbatim.
TEST(MailMessage, SubjectDecodesEncodedWordsAndFolds) {
  const struct {
    const char* header;
    const char* subject;
  } cases[] = {
      {"Subject: MORVEX ADD: http://a/b", "MORVEX ADD: http://a/b"},
      {"Subject: =?UTF-8?B?TU9SVkVYIEFERDo=?= http://a/b", "MORVEX ADD: http://a/b"},
      {"Subject: =?iso-8859-1?q?caf=E9?= =?iso-8859-1?q?_au_lait?=", "caf\xC3\xA9 au lait"},
      {"Subject: MORVEX\n BODY", "MORVEX BODY"},
      {"Subject: =?utf-8?x?bad?= plain", "=?utf-8?x?bad?= plain"},
  };
  for (const auto& c : cases) {
    const TMailMessage message(Lines(c.header));
    EXPECT_EQ(message.Subject(), c.subject) << c.header;
  }
}

// Every valid case names the same instant: 14:00 at +0200, 07:00 EST, a time without seconds, a
// two-digit year with a trailing zone comment, and 11:30 at -0030. The bad texts are empty, a
// word, day 32, and an unknown month.
TEST(MailDate, ReadsZonesAndObsoleteForms) {
  // 2026-03-01 12:00:00 UTC
  const time_t noon = 1772366400;
  const struct {
    const char* text;
    time_t expected;
  } cases[] = {
      {"Sun, 01 Mar 2026 12:00:00 +0000", noon},
      {"Sun, 1 Mar 2026 14:00:00 +0200", noon},
      {"1 Mar 2026 07:00:00 EST", noon},
      {"Sun, 01 Mar 2026 12:00 GMT", noon},
      {"Sun, 01 Mar 26 12:00:00 +0000 (UTC)", noon},
      {"Sun, 01 Mar 2026 11:30:00 -0030", noon},
  };
  for (const auto& c : cases) {
    time_t parsed = 0;
    ASSERT_TRUE(ParseMailDate(c.text, parsed)) << c.text;
    EXPECT_EQ(parsed, c.expected) << c.text;
  }
  time_t parsed = 0;
  for (const char* bad : {"", "yesterday", "Sun, 32 Mar 2026 12:00:00 +0000", "1 Foo 2026 1:2"})
    EXPECT_FALSE(ParseMailDate(bad, parsed)) << bad;
}

// Date yields a double date-time value, and ToTimeT converting it back must give the same epoch
// seconds. A message without a Date header yields false.
TEST(MailMessage, DateIsLocalDateTime) {
  const TMailMessage message(Lines("Date: Sun, 01 Mar 2026 12:00:00 +0000"));
  double value = 0;
  ASSERT_TRUE(message.Date(value));
  EXPECT_EQ(ToTimeT(value), 1772366400);
  EXPECT_FALSE(TMailMessage(Lines("Subject: x")).Date(value));
}

// Each case checks one body form. Quoted-printable soft breaks join lines and =3D decodes. Base64
// CRLF splits into lines. Flowed text joins lines that end in a space, unstuffs a leading space,
// and leaves "-- " unjoined, while delsp also drops the joining space. Multipart keeps only
// text/plain parts, nested parts included, and an HTML-only body gives no lines.
TEST(MailMessage, TextLinesOfEachBodyForm) {
  const struct {
    const char* name;
    const char* message;
    std::vector<std::string> lines;
  } cases[] = {
      {"plain", "Subject: x\n\nhttp://a/1\n  http://a/2  \n", {"http://a/1", "  http://a/2  "}},
      {"quoted-printable",
       "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
       "http://a/very/long/=\npath?x=3D1\nsecond=20\n",
       {"http://a/very/long/path?x=1", "second "}},
      {"base64",
       "Content-Transfer-Encoding: BASE64\n\naHR0cDovL2EvMQ0KaHR0cDovL2EvMg==\n",
       {"http://a/1", "http://a/2"}},
      {"flowed",
       "Content-Type: text/plain; format=flowed\n\nhttp://a/1 and \nmore\n stuffed\n-- \nsig\n",
       {"http://a/1 and more", "stuffed", "-- ", "sig"}},
      {"flowed delsp",
       "Content-Type: text/plain; format=\"flowed\"; delsp=yes\n\nhttp://a/ve \nry\n",
       {"http://a/very"}},
      {"multipart",
       "Content-Type: multipart/mixed; boundary=\"b1\"\n\npreamble\n--b1\n"
       "Content-Type: text/html\n\n<p>no</p>\n--b1\n"
       "Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\nhttp://a/=\n1\n"
       "--b1\nContent-Type: application/zip\nContent-Transfer-Encoding: base64\n\nUEsDBA==\n"
       "--b1--\n",
       {"http://a/1"}},
      {"nested",
       "Content-Type: multipart/mixed; boundary=outer\n\n--outer\n"
       "Content-Type: multipart/alternative; boundary=inner\n\n--inner\n"
       "Content-Type: text/plain\n\nhttp://a/n\n--inner--\n--outer--\n",
       {"http://a/n"}},
      {"html only", "Content-Type: text/html\n\n<a href=x>x</a>\n", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TMailMessage::TextLines(Lines(c.message)), c.lines) << c.name;
}

TEST(MimeText, QuotedPrintableLeavesMalformedEscapes) {
  // =ZZ is not hexadecimal, so it stays as it is, and a final bare "=" is dropped like a soft
  // break.
  EXPECT_EQ(DecodeQuotedPrintable("a=3Db =ZZ c="), "a=b =ZZ c");
  // Unlike Subject, the result is the raw byte 0xE9 with no charset conversion.
  EXPECT_EQ(DecodeQuotedPrintable("caf=E9"), "caf\xE9");
}

}  // namespace
