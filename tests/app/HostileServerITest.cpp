/*
 * Runs `morvex --once` against local fake servers that send more than a download may take: an HTTP
 * answer with 100,000 header lines, and an FTP listing repeated to about 10 GiB. Each test checks
 * three things: the run exits with 1, the output names the reason, and peak memory stays below
 * kMaxRssKb. A test builds its server, calls Once, then reads the captured output and the
 * peakRssKb that Once left in the fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/FtpFakeServer.h"
#include "support/FakeServer.h"
#include "support/Process.h"
#include "support/RssLimit.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Answer = FtpFakeServer::Answer;

// Servers that try to make Morvex hold without end: each attempt ends with its reason and the
// process stays small.
class HostileServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <RetryDownload>1</RetryDownload>\r\n"
                  " <ErrorWait>0</ErrorWait>\r\n</Options>\r\n");
  }
  // The exit status of `morvex --once url`, with its peak memory in peakRssKb.
  int Once(const std::string& url) {
    ChildProcess once(MORVEX_BINARY, {"--once", "--home", home, "--dir", dir.path(), url}, output);
    // An empty status becomes -1, which matches no exit code a test expects.
    const std::optional<int> status = once.wait(120s);
    // Once returns only the status, so the memory figure is kept in a field, overwritten by each
    // call.
    peakRssKb = once.peakRssKb();
    return status.value_or(-1);
  }

  TempDir dir;
  std::string home = dir.path();
  std::string output = dir.path() + "/output.txt";
  long peakRssKb = 0;
};

TEST_F(HostileServerTest, HeaderFloodEndsTheDownload) {
  std::string flood = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 100000; ++i) flood += "X-Flood-" + std::to_string(i) + ": 0123456789\r\n";
  flood += "\r\n";
  FakeServer server([&](FakeConnection& connection) {
    // Every request gets the whole flood; the loop ends when a read returns nothing or a send
    // fails, so a client that drops the connection ends the server.
    while (!connection.ReadRequest().empty() && connection.Send(flood)) {
    }
  });
  EXPECT_EQ(Once(server.Url("/flood.bin")), 1);
  const std::string said = ReadFileText(output);
  EXPECT_NE(said.find("header too large"), std::string::npos) << said;
  EXPECT_LT(peakRssKb, kMaxRssKb);
}

TEST_F(HostileServerTest, EndlessListingEndsTheDirectory) {
  const std::string line = "-rw-r--r-- 1 0 0 10 Jan 02 2020 a.bin\r\n";
  Answer listing = Answer::Transfer("150 Here comes the list.\r\n", line, "226 Done.\r\n");
  // 10L keeps the shift in long, since 10 << 30 overflows a 32-bit int. 10,737,418,240 bytes
  // divided by this 39-byte line gives 275,318,416 copies of it.
  listing.repeat = (10L << 30) / static_cast<long>(line.size());  // 10 GiB
  FtpFakeServer server([&](const std::string& command) -> Answer {
    const std::string verb = command.substr(0, command.find(' '));
    if (verb == "USER") return {"331 Password please.\r\n"};
    if (verb == "PASS") return {"230 Logged in.\r\n"};
    // Every file command is refused, so LIST is the only reply that carries content.
    if (verb == "SIZE" || verb == "RETR" || verb == "MDTM") return {"550 Not a file.\r\n"};
    if (verb == "LIST") return listing;
    if (verb == "PWD") return {"257 \"/\"\r\n"};
    if (verb == "CWD" || verb == "CDUP") return {"250 Changed.\r\n"};
    return {"200 OK.\r\n"};
  });
  EXPECT_EQ(Once("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/dir/"), 1);
  const std::string said = ReadFileText(output);
  EXPECT_NE(said.find("listing too long"), std::string::npos) << said;
  EXPECT_LT(peakRssKb, kMaxRssKb);
}

}  // namespace
