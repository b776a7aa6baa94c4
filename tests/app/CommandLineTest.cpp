/*
 * Unit tests for command-line parsing, the completion and hand-over of typed URLs, and console
 * size and speed units. Each table pairs an input with its expected result and is checked in a
 * loop. A refused parse must throw std::invalid_argument whose message contains the case's refusal
 * text.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ConsoleUnits.h"
#include "app/TypedUrl.h"
#include "support/TempDir.h"

namespace {

// check runs only when parsing succeeds; refused cases pass any, which accepts every result.
struct ParseCase {
  std::vector<std::string> args;
  // Empty when the line is taken; else a part of the refusal.
  std::string refusal;
  std::function<bool(const TCommandLine&)> check;
};

TEST(CommandLineTest, RunOptionsAreCheckedAndKept) {
  const auto any = [](const TCommandLine&) { return true; };
  // --tries takes 1 to 10000 and --retry-wait 0 to 86400, each as "--opt value" or "--opt=value".
  // Without them, --once leaves tries at 0 and retryWait at -1.
  const ParseCase cases[] = {
      {{"--once", "--tries", "3", "u"}, "", [](const TCommandLine& l) { return l.tries == 3; }},
      {{"--once", "--tries=10000"}, "", [](const TCommandLine& l) { return l.tries == 10000; }},
      {{"--once", "--retry-wait", "0"}, "", [](const TCommandLine& l) { return l.retryWait == 0; }},
      {{"--project", "p.mpf", "--tries", "2", "--retry-wait=5"},
       "",
       [](const TCommandLine& l) { return l.tries == 2 && l.retryWait == 5; }},
      {{"--once"}, "", [](const TCommandLine& l) { return l.tries == 0 && l.retryWait == -1; }},
      {{"--once", "--tries", "0"}, "--tries needs a number from 1 to 10000, not '0'", any},
      {{"--once", "--tries", "10001"}, "from 1 to 10000", any},
      {{"--once", "--tries", "two"}, "not 'two'", any},
      {{"--once", "--tries", "-1"}, "not '-1'", any},
      {{"--once", "--tries"}, "--tries needs a number", any},
      {{"--once", "--retry-wait", "86401"}, "--retry-wait needs a number from 0 to 86400", any},
      {{"--tries", "2", "u"},
       "--tries and --retry-wait go with --once, --project or --mirror",
       any},
      {{"--headless", "--retry-wait", "2"}, "go with --once, --project or --mirror", any},
      {{"--once", "--ca-certificate", "ca.pem"},
       "",
       [](const TCommandLine& l) { return l.caCertificate == "ca.pem"; }},
      {{"--ca-certificate=ca.pem"},
       "",
       [](const TCommandLine& l) { return l.caCertificate == "ca.pem"; }},
      {{"--ca-certificate"}, "--ca-certificate needs a file", any},
      {{"--send", "--ca-certificate", "ca.pem", "x"}, "--ca-certificate goes with a run", any},
  };
  for (const ParseCase& c : cases) {
    std::string line;
    // The joined arguments label every failure, so a failing row can be found in the table.
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    // An accepted line must have no refusal and must pass its check. A refusal must be expected
    // and its message must contain the refusal text; any other exception fails the test.
    try {
      const TCommandLine parsed = TCommandLine::Parse(c.args);
      EXPECT_EQ(c.refusal, "");
      EXPECT_TRUE(c.check(parsed));
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(c.refusal, "") << e.what();
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
  }
}

// As wget reads them: without a scheme a host's URL is http, an ftp.* host's ftp.
TEST(TypedUrlTest, AUrlWithoutASchemeIsReadAsWgetReadsIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"127.0.0.1:8080/f.txt", "http://127.0.0.1:8080/f.txt"},
      {"example.org/a/b.iso", "http://example.org/a/b.iso"},
      {"example.org", "http://example.org"},
      {"localhost/f", "http://localhost/f"},
      {"host:21/x?y=1", "http://host:21/x?y=1"},
      {"[::1]:8080/f", "http://[::1]:8080/f"},
      {"ftp.example.org/pub/f.tar.gz", "ftp://ftp.example.org/pub/f.tar.gz"},
      {"FTP.Example.org/f", "ftp://FTP.Example.org/f"},
      // Already a URL, or no host: as given.
      {"http://127.0.0.1/f", "http://127.0.0.1/f"},
      {"HTTPS://example.org/f", "HTTPS://example.org/f"},
      {"ftp://ftp.example.org/f", "ftp://ftp.example.org/f"},
      {"mailto:me@example.org", "mailto:me@example.org"},
      {"news:alt.test", "news:alt.test"},
      {"notes", "notes"},
      {"./f.iso", "./f.iso"},
      {"/tmp/f.iso", "/tmp/f.iso"},
      {"host:123456/f", "host:123456/f"},
      {"a b.org/f", "a b.org/f"},
      {"", ""},
  };
  for (const auto& [typed, read] : cases) EXPECT_EQ(TTypedUrl::Complete(typed), read) << typed;
}

TEST(TypedUrlTest, WhatEachArgumentIsHandedOverAs) {
  TempDir dir;
  WriteFileText(dir.file("site.mpf"), "<Project/>");
  // A URL is completed and wrapped as #"..." with inner quotes doubled, so a"b becomes a""b.
  // Project and list file names pass unchanged, whether or not the file exists.
  const std::pair<std::string, std::string> cases[] = {
      {"127.0.0.1:8080/f.txt", "#\"http://127.0.0.1:8080/f.txt\""},
      {"http://h.org/a\"b", "#\"http://h.org/a\"\"b\""},
      {dir.file("site.mpf"), dir.file("site.mpf")},
      {"missing.mpf", "missing.mpf"},
      {"posts.nzb", "posts.nzb"},
  };
  for (const auto& [arg, text] : cases) EXPECT_EQ(TTypedUrl::HandOverText(arg), text) << arg;
  EXPECT_EQ(TTypedUrl::OnceArg("posts.nzb"), "posts.nzb");
  EXPECT_EQ(TTypedUrl::OnceArg("127.0.0.1/f"), "http://127.0.0.1/f");
  EXPECT_EQ(TTypedUrl::SendText("127.0.0.1/f.zip"), "http://127.0.0.1/f.zip");
  // Text already in a hand-over form, starting with #, $ or !, is sent as it is, not completed.
  for (const char* form : {"#\"x.org/f\"", "$\"p\",\"x.org/f\"", "!x.org/b.gif"}) {
    EXPECT_EQ(TTypedUrl::SendText(form), form);
  }
}

// One unit system in the progress lines: nothing beside a "KB/s" says "k".
TEST(ConsoleUnitsTest, ZeroToGigabytesInOneSystem) {
  // Up to 1024 bytes show as B, and 1025 already as 1.0 KB. MB shows one decimal and GB three.
  const std::pair<int64_t, std::string> sizes[] = {{0, "0 B"},
                                                   {1024, "1024 B"},
                                                   {1025, "1.0 KB"},
                                                   {3LL << 20, "3.0 MB"},
                                                   {5LL << 30, "5.000 GB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(TConsoleUnits::Size(bytes), text);
  EXPECT_EQ(TConsoleUnits::Speed(0), "0 B/s");
  // Speeds use the same units, so 2048 bytes a second is 2.0 KB/s.
  EXPECT_EQ(TConsoleUnits::Speed(2048), "2.0 KB/s");
}

}  // namespace
